// At a terminal an OPEN stops before a line of its file that would end the
// session (EXIT, an invalid statement, an INSERT that would be rejected):
// that line neither runs nor enters the history, the lines before it keep
// their effects, and the stop says where, however deep the files nest.
// Off the terminal every line runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/LineGuard.h"

namespace dbms {
namespace {

class LineGuard : public ::testing::Test {
protected:
    void SetUp() override {
        redirectOutput(&output_);
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("dbms-lineguard"));
        std::ofstream("outer.txt")
            << "CREATE TABLE A ( x INTEGER ) ;\nOPEN inner ;\nCREATE TABLE Never ( x INTEGER ) ;\n";
        std::ofstream("inner.txt") << "CREATE TABLE B ( y INTEGER ) ;\nINSERT INTO B VALUES FROM ( \"1\" ) ;\n";
        std::ofstream("leaves.txt") << "CREATE TABLE C ( z INTEGER ) ;\nEXIT ;\n";
        std::ofstream("typo.txt") << "show A ;\n";
    }
    void TearDown() override { redirectOutput(nullptr); }

    // Opens name; where it stopped and why, or "ran to the end".
    std::string open(const std::string& name) {
        try {
            parseLine("OPEN " + name + " ;", engine, session);
        } catch (const StoppedBeforeLine& stopped) {
            return stopped.place() + " | " + stopped.consequence();
        }
        return "ran to the end";
    }

    DBEngine engine;
    Session session;

private:
    std::ostringstream output_;
    testing::ScratchDirectory scratch_;
};

TEST_F(LineGuard, AnOpenAtTheTerminalStopsBeforeALineThatWouldEndTheSession) {
    session.setStopBeforeEndingLines(true);
    EXPECT_EQ(open("outer"),
              "line 2 of inner.txt, opened by line 2 of outer.txt | the line before it keeps its effects");
    EXPECT_TRUE(engine.isRelation("A"));
    EXPECT_TRUE(engine.isRelation("B"));
    EXPECT_FALSE(engine.isRelation("Never"));
    // The line stopped before is not in the history: a SAVE would not keep it.
    EXPECT_EQ(std::string(engine.viewCommands().back()), "CREATE TABLE B ( y INTEGER ) ;");

    EXPECT_EQ(open("leaves"), "line 2 of leaves.txt | the line before it keeps its effects");
    EXPECT_TRUE(engine.isRelation("C"));
    EXPECT_EQ(open("typo"), "line 1 of typo.txt | nothing of the file was replayed");
}

TEST_F(LineGuard, OffTheTerminalEveryLineRuns) {
    RunEndCatcher catches;
    try {
        open("leaves");
        ADD_FAILURE() << "the EXIT of leaves.txt did not end the run";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.status(), 0);
    }
    EXPECT_TRUE(engine.isRelation("C"));
}

}  // namespace
}  // namespace dbms
