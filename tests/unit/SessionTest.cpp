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
#include "parser/detail/LineGuard.h"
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
        Session session;
        parse("CREATE TABLE T ( a INTEGER ) ;", engine);
        parseLine("SHOW Missing", engine, session);
        ASSERT_EQ(session.lastStatus(), StatementStatus::Invalid);
        int runEnd = -1;
        try {
            parseLine(c.line, engine, session);
        } catch (const RunEnd& end) {
            runEnd = end.status();
        }
        EXPECT_EQ(session.lastStatus(), c.status) << c.line;
        EXPECT_EQ(runEnd, c.runEnd) << c.line;
    }
    takeError();
}

TEST_F(SessionTest, LastStatusSaysWhenAStatementRanOutOfMemory) {
    std::ostringstream output;
    OutputRedirect redirect(output);
    DBEngine engine;
    Session session;
    parseLine("CREATE TABLE T ( a VARCHAR(200) ) ;", engine, session);
    for (int i = 0; i < 200; ++i)
        parseLine("INSERT INTO T VALUES FROM ( \"" + std::string(100, 'x') + "\" ) ;", engine, session);
    engine.setMemoryBudget(4096);
    parseLine("P <- T * T ;", engine, session);
    EXPECT_EQ(session.lastStatus(), StatementStatus::OutOfMemory);
    EXPECT_FALSE(engine.isRelation("P"));
    engine.setMemoryBudget(static_cast<std::size_t>(-1));
    parseLine("SHOW T ;", engine, session);
    EXPECT_EQ(session.lastStatus(), StatementStatus::Ran);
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

// Two engines, each with its session, run their statements in turn in one
// process: each session keeps its own switches, status, replayed lines and
// guard, and what one does is seen by no other. A session given to no call
// (the engine's thin entry points) is untouched.
TEST_F(SessionTest, TwoEnginesWithTwoSessionsAreApart) {
    std::ofstream("kept.txt") << "CREATE TABLE Kept ( x INTEGER ) ;\n";
    std::ofstream("ending.txt") << "CREATE TABLE Before ( x INTEGER ) ;\nEXIT ;\n";
    std::ostringstream output;
    OutputRedirect redirect(output);
    DBEngine a;
    DBEngine b;
    Session sessionOfA;
    Session sessionOfB;
    sessionOfA.setStopBeforeEndingLines(true);
    parseLine("OPEN kept ;", a, sessionOfA);
    parseLine("SHOW Kept", b, sessionOfB);
    EXPECT_EQ(sessionOfA.lastStatus(), StatementStatus::Ran);
    EXPECT_EQ(sessionOfB.lastStatus(), StatementStatus::Invalid);
    // a's replayed line is in its file; b has none of it.
    EXPECT_EQ(unsavedStatements(a, sessionOfA), 0U);
    EXPECT_EQ(sessionOfA.replayedLines().size(), 1U);
    EXPECT_TRUE(sessionOfB.replayedLines().empty());
    EXPECT_FALSE(b.isRelation("Kept"));
    // a stops before the EXIT it replays; b, whose session does not stop, ends its run.
    EXPECT_THROW(parseLine("OPEN ending ;", a, sessionOfA), StoppedBeforeLine);
    int statusOfB = -1;
    try {
        parseLine("OPEN ending ;", b, sessionOfB);
    } catch (const RunEnd& end) {
        statusOfB = end.status();
    }
    EXPECT_EQ(statusOfB, 0);
    EXPECT_FALSE(sessionOfA.replayGuard().replaying());
    EXPECT_FALSE(sessionOfB.replayGuard().replaying());
    // A statement alone on a, in a session made for it, leaves a's as it was.
    const StatementStatus statusOfA = sessionOfA.lastStatus();
    const std::size_t replayedOfA = sessionOfA.replayedLines().size();
    parse("SHOW Nothing", a);
    EXPECT_EQ(sessionOfA.lastStatus(), statusOfA);
    EXPECT_EQ(sessionOfA.replayedLines().size(), replayedOfA);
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
    Session sessionOfA;
    Session sessionOfB;
    sessionOfA.setHints(true);
    StatementStatus openOfB = StatementStatus::Interrupted;
    TriggeringBuffer buffer("Command: SHOW", [&] {
        parseLine("OPEN shared ;", b, sessionOfB);
        openOfB = sessionOfB.lastStatus();
        parseLine("SAVE nowhere/b ;", b, sessionOfB);
        parseLine("SHOW First", b, sessionOfB);
    });
    std::ostream output(&buffer);
    {
        OutputRedirect redirect(output);
        parseLine("OPEN shared ;", a, sessionOfA);
    }
    // b replayed the whole file, which a was replaying too.
    EXPECT_EQ(openOfB, StatementStatus::Ran);
    EXPECT_TRUE(b.isRelation("First"));
    EXPECT_TRUE(b.isRelation("Last"));
    EXPECT_EQ(sessionOfB.lastStatus(), StatementStatus::Invalid);
    EXPECT_TRUE(b.hasFailedSave());
    // a's replay went on to its end, untouched by b's statements.
    EXPECT_TRUE(a.isRelation("First"));
    EXPECT_TRUE(a.isRelation("Last"));
    EXPECT_EQ(sessionOfA.lastStatus(), StatementStatus::Ran);
    EXPECT_FALSE(a.hasFailedSave());
    EXPECT_EQ(a.viewCommands().size(), 4U);
    EXPECT_EQ(sessionOfA.replayGuard().linesReplayed(), 3U);
    // b's hints are off: its failed SAVE and missing ";" gave none; a's
    // replay needed none.
    const std::string errors = takeError();
    EXPECT_EQ(errors.find("hint"), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot save nowhere/b.txt"), std::string::npos) << errors;
}

// A hint is written in the session whose statement runs: b's missing ";"
// gets no hint inside a's replay, and a's does after it.
TEST_F(SessionTest, TheHintSwitchIsTheSessionsOwn) {
    std::ofstream("hinted.txt") << "SHOW Nothing ;\nSHOW First\n";
    DBEngine a;
    DBEngine b;
    Session sessionOfA;
    sessionOfA.setHints(true);
    TriggeringBuffer buffer("Command: SHOW", [&] { parse("SHOW Other", b); });
    std::ostream output(&buffer);
    {
        OutputRedirect redirect(output);
        parseLine("OPEN hinted ;", a, sessionOfA);
    }
    const std::string errors = takeError();
    EXPECT_EQ(errors.find("\"Other\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("in line 2 of hinted.txt"), std::string::npos) << errors;
}

}  // namespace
}  // namespace dbms
