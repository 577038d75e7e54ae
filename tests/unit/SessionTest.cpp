// Sessions: what the last statement did, the status a caught end of the run
// carries, and engines in one process that do not disturb one another, also
// when a statement of one runs while the other replays a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "TriggeringBuffer.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

using testing::TriggeringBuffer;

// Runs each test in a directory of its own, with standard error collected.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { scratch_.enter("dbms-session"); }
    std::string takeError() { return error_.take(); }

    RunEndCatcher catchesRunEnd_;

private:
    testing::CapturedError error_;
    testing::ScratchDirectory scratch_;
};

// The status of each statement, and the end of the run it brings, when
// each line runs alone on a fresh engine after the setup.
TEST_F(SessionTest, LastStatusTellsWhatEachStatementDid) {
    std::ofstream("good.txt") << "CREATE TABLE G ( x INTEGER ) ;\n";
    std::ofstream("bad.txt") << "CREATE TABLE H ( x INTEGER ) ;\nSAVE nowhere/h ;\nOPEN missing ;\n";
    struct Case {
        const char* line;
        StatementStatus status;
        int runEnd;  // the status of the RunEnd thrown, -1 when none
    };
    const Case cases[] = {
        {"SHOW T ;", StatementStatus::Ran, -1},
        {"", StatementStatus::Ran, -1},
        {"SHOW T", StatementStatus::Invalid, -1},
        {"INSERT INTO T VALUES FROM ( 1", StatementStatus::Invalid, -1},
        {"show T ;", StatementStatus::Invalid, 1},
        {"INSERT INTO T VALUES FROM ( \"one\" ) ;", StatementStatus::Rejected, 1},
        {"SAVE nowhere/t ;", StatementStatus::SaveFailed, -1},
        {"SAVE t ;", StatementStatus::Ran, -1},
        {"OPEN missing ;", StatementStatus::OpenFailed, -1},
        {"OPEN good ;", StatementStatus::Ran, -1},
        // The first failure of the lines replayed.
        {"OPEN bad ;", StatementStatus::SaveFailed, -1},
        {"EXIT ;", StatementStatus::Ran, 0},
    };
    for (const Case& c : cases) {
        std::ostringstream output;
        OutputRedirect redirect(output);
        DBEngine engine;
        parse("CREATE TABLE T ( a INTEGER ) ;", engine);
        parse("SHOW Missing", engine);
        ASSERT_EQ(lastStatus(engine), StatementStatus::Invalid);
        int runEnd = -1;
        try {
            parse(c.line, engine);
        } catch (const RunEnd& end) {
            runEnd = end.status();
        }
        EXPECT_EQ(lastStatus(engine), c.status) << c.line;
        EXPECT_EQ(runEnd, c.runEnd) << c.line;
    }
    takeError();
}

TEST_F(SessionTest, LastStatusSaysWhenAStatementRanOutOfMemory) {
    std::ostringstream output;
    OutputRedirect redirect(output);
    DBEngine engine;
    parse("CREATE TABLE T ( a VARCHAR(200) ) ;", engine);
    for (int i = 0; i < 200; ++i) parse("INSERT INTO T VALUES FROM ( \"" + std::string(100, 'x') + "\" ) ;", engine);
    engine.setMemoryBudget(4096);
    parse("P <- T * T ;", engine);
    EXPECT_EQ(lastStatus(engine), StatementStatus::OutOfMemory);
    EXPECT_FALSE(engine.isRelation("P"));
    engine.setMemoryBudget(static_cast<std::size_t>(-1));
    parse("SHOW T ;", engine);
    EXPECT_EQ(lastStatus(engine), StatementStatus::Ran);
    takeError();
}

// The program ends with 2 after a failed SAVE; so does a caught EXIT.
TEST_F(SessionTest, ACaughtExitCarriesTheStatusTheRunEndsWith) {
    std::ostringstream output;
    OutputRedirect redirect(output);
    for (const bool saveFails : {false, true}) {
        DBEngine engine;
        parse(saveFails ? "SAVE nowhere/x ;" : "SAVE x ;", engine);
        int status = -1;
        try {
            parse("EXIT ;", engine);
        } catch (const RunEnd& end) {
            status = end.status();
        }
        EXPECT_EQ(status, saveFails ? 2 : 0);
        EXPECT_EQ(status, finishRun(0, engine));
    }
    takeError();
}

// Engine b runs statements while engine a replays a file, from code that
// runs as a's replay writes: b opens the file that a replays, has a SAVE
// fail and a line without its ";". Neither sees the other's replay, hints or
// failures.
TEST_F(SessionTest, TwoEnginesDoNotDisturbEachOtherWithinAReplay) {
    std::ofstream("shared.txt") << "CREATE TABLE First ( x INTEGER ) ;\nSHOW First ;\n"
                                   "CREATE TABLE Last ( y INTEGER ) ;\n";
    DBEngine a;
    DBEngine b;
    Session sessionOfA(a);
    sessionOfA.setHints(true);
    StatementStatus openOfB = StatementStatus::Interrupted;
    TriggeringBuffer buffer("Command: SHOW", [&] {
        parse("OPEN shared ;", b);
        openOfB = lastStatus(b);
        parse("SAVE nowhere/b ;", b);
        parse("SHOW First", b);
    });
    std::ostream output(&buffer);
    {
        OutputRedirect redirect(output);
        parse("OPEN shared ;", a);
    }
    // b replayed the whole file, which a was replaying too.
    EXPECT_EQ(openOfB, StatementStatus::Ran);
    EXPECT_TRUE(b.isRelation("First"));
    EXPECT_TRUE(b.isRelation("Last"));
    EXPECT_EQ(lastStatus(b), StatementStatus::Invalid);
    EXPECT_TRUE(b.hasFailedSave());
    // a's replay went on to its end, untouched by b's statements.
    EXPECT_TRUE(a.isRelation("First"));
    EXPECT_TRUE(a.isRelation("Last"));
    EXPECT_EQ(lastStatus(a), StatementStatus::Ran);
    EXPECT_FALSE(a.hasFailedSave());
    EXPECT_EQ(a.viewCommands().size(), 4U);
    EXPECT_EQ(sessionOf(a).replayGuard().linesReplayed(), 3U);
    EXPECT_FALSE(sessionOf(b).hintsOn());
    // b's hints are off: its failed SAVE and missing ";" gave none; a's
    // replay needed none.
    const std::string errors = takeError();
    EXPECT_EQ(errors.find("hint"), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot save nowhere/b.txt"), std::string::npos) << errors;
    EXPECT_EQ(&sessionOf(a), &sessionOfA);
    EXPECT_NE(&sessionOf(b), &sessionOfA);
}

// A hint is written in the session whose statement runs: b's missing ";"
// gets no hint inside a's replay, and a's does after it.
TEST_F(SessionTest, TheHintSwitchIsTheSessionsOwn) {
    std::ofstream("hinted.txt") << "SHOW Nothing ;\nSHOW First\n";
    DBEngine a;
    DBEngine b;
    sessionOf(a).setHints(true);
    TriggeringBuffer buffer("Command: SHOW", [&] { parse("SHOW Other", b); });
    std::ostream output(&buffer);
    {
        OutputRedirect redirect(output);
        parse("OPEN hinted ;", a);
    }
    const std::string errors = takeError();
    EXPECT_EQ(errors.find("\"Other\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("in line 2 of hinted.txt"), std::string::npos) << errors;
}

}  // namespace
}  // namespace dbms
