// The exceptions that unwind a statement or the run are each a dbms::Exception,
// and so a std::exception: a catch of std::exception, which is how the line
// editor's completion callback keeps every exception out of the C code that
// calls it, catches each of them, raised as the system raises it.
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/LineGuard.h"
#include "parser/detail/TokenList.h"
#include "store/Exception.h"
#include "store/io/Interrupt.h"

namespace dbms {
namespace {

using ExceptionTest = testing::CapturedOutput;

// What a catch of std::exception at a boundary sees of what raise() throws:
// its what(), or "nothing" when nothing was thrown, or "another type" when
// something that is no std::exception passed the catch.
std::string caughtAtBoundary(const std::function<void()>& raise) {
    try {
        try {
            raise();
        } catch (const std::exception& caught) {
            // Each is one of the system's own kinds, not only some std::exception.
            return std::string(dynamic_cast<const Exception*>(&caught) != nullptr ? "" : "foreign: ") + caught.what();
        }
    } catch (...) {
        return "another type";
    }
    return "nothing";
}

TEST_F(ExceptionTest, EachIsCaughtByACatchOfStdException) {
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.enter("dbms-exceptions"));
    std::ofstream("leaves.txt") << "EXIT ;\n";
    DBEngine engine;
    // As at a terminal: OPEN stops before a replayed line that would end the session.
    Session guarded;
    guarded.setStopBeforeEndingLines(true);
    struct Case {
        const char* what;
        std::function<void()> raise;
    };
    const std::vector<Case> cases = {
        {"the run ends", [&] { parse("EXIT ;", engine); }},
        {"the statement was cancelled",
         [] {
             interruptRequested = 1;
             pollInterrupt();
         }},
        {"the statement ends before it is complete", [] { TokenList().popFront(); }},
        {"OPEN stopped before a line that would end the session", [&] { parseLine("OPEN leaves ;", engine, guarded); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caughtAtBoundary(c.raise), c.what);
    }
    EXPECT_EQ(interruptRequested, 0);
}

}  // namespace
}  // namespace dbms
