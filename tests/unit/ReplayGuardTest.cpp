// OPEN refuses a file only while that same file, unchanged since it was
// opened, is being replayed: any name of it is the same file, a SAVE of
// this process that rewrote it (in place or replaced) makes it another, and
// a SAVE that failed does not. However the replay ends (its end, a line
// that ends the run), every file leaves the stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/ReplayGuard.h"
#include "store/io/Progress.h"

namespace dbms {
namespace {

constexpr std::string_view kRefused = "opens itself again";

class ReplayGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        redirectOutput(&output_);
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("dbms-replayguard"));
    }
    void TearDown() override { redirectOutput(nullptr); }

    // Runs line; the refusals it wrote.
    std::size_t refusalsOf(const std::string& line) {
        output_.str("");
        parseLine(line, engine, session);
        const std::string text = output_.str();
        std::size_t count = 0;
        for (std::size_t at = text.find(kRefused); at != std::string::npos; at = text.find(kRefused, at + 1)) ++count;
        EXPECT_FALSE(session.replayGuard().replaying()) << line;
        return count;
    }

    DBEngine engine;
    Session session;
    std::ostringstream output_;
    testing::ScratchDirectory scratch_;
};

TEST_F(ReplayGuardTest, AFileBeingReplayedIsRefusedUnderAnyOfItsNames) {
    std::ofstream("a.txt") << "OPEN alias ;\nOPEN ./a ;\nOPEN b ;\n";
    ASSERT_EQ(::link("a.txt", "alias.txt"), 0);
    std::ofstream("b.txt") << "OPEN leaf ;\nOPEN leaf ;\n";
    std::ofstream("leaf.txt") << "CREATE TABLE L ( x INTEGER ) ;\n";
    EXPECT_EQ(refusalsOf("OPEN a ;"), 2u);
    // A file opened twice, one after the other, is no recursion.
    EXPECT_EQ(engine.getRelationNames().size(), 2u);
}

TEST_F(ReplayGuardTest, AFileRewrittenBySaveIsAnotherFile) {
    for (const bool inPlace : {false, true}) {
        std::ofstream("a.txt") << "OPEN b ;\n";
        if (inPlace) {
            ASSERT_EQ(::link("a.txt", "a2.txt"), 0);
        }
        std::ofstream("b.txt") << "CREATE TABLE T ( x INTEGER ) ;\nSAVE a ;\nOPEN a ;\n";
        EXPECT_EQ(refusalsOf("OPEN a ;"), 0u) << (inPlace ? "in place" : "replaced");
        ::unlink("a2.txt");
    }
    // Each run of b.txt made T, and the reopened a.txt made it once more.
    EXPECT_EQ(engine.getRelationNames().size(), 2u + 4u);
}

// Where SAVE writes nothing (a check of a script), a file that a SAVE would
// have rewritten is neither refused nor replayed as it is.
TEST_F(ReplayGuardTest, WhereSaveWritesNothingAFileItWouldHaveWrittenIsNotReplayed) {
    std::ofstream("a.txt") << "OPEN b ;\n";
    std::ofstream("b.txt") << "SAVE a ;\nOPEN a ;\nSAVE fresh ;\nOPEN fresh ;\n";
    engine.setSavesWriteFiles(false);
    EXPECT_EQ(refusalsOf("OPEN a ;"), 0u);
    EXPECT_EQ(engine.viewCommands().size(), 6u);
    EXPECT_FALSE(std::ifstream("fresh.txt").good());
}

TEST_F(ReplayGuardTest, EveryFileLeavesTheStackWhenALineEndsTheRun) {
    std::ofstream("a.txt") << "OPEN b ;\n";
    std::ofstream("b.txt") << "OPEN c ;\n";
    std::ofstream("c.txt") << "not a statement ;\n";
    {
        RunEndCatcher catcher;
        EXPECT_THROW(parseLine("OPEN a ;", engine, session), RunEnd);
    }
    EXPECT_FALSE(session.replayGuard().replaying());
    EXPECT_EQ(session.replayGuard().depth(), 0u);
    // The next OPEN of the same files is no recursion.
    std::ofstream("c.txt") << "CREATE TABLE C ( x INTEGER ) ;\n";
    EXPECT_EQ(refusalsOf("OPEN a ;"), 0u);
}

// While followed, the replay notes before each block it reads the lines
// replayed of all files and the bytes read of the outermost: after its end,
// all of them. Not followed, it notes nothing.
TEST_F(ReplayGuardTest, AFollowedReplayNotesItsLinesAndTheOutermostFilesBytes) {
    std::ofstream("inner.txt") << "CREATE TABLE I ( x INTEGER ) ;\n";
    std::string outer = "CREATE TABLE T ( x INTEGER ) ;\nOPEN inner ;\n";
    for (int i = 0; i < 30000; ++i) outer += "INSERT INTO T VALUES FROM ( " + std::to_string(i) + " ) ;\n";
    std::ofstream("outer.txt") << outer;
    for (const bool followed : {true, false}) {
        followReplays(followed);
        EXPECT_EQ(refusalsOf("OPEN outer ;"), 0u);
        const ReplayReading reading = readReplay();
        followReplays(false);
        EXPECT_EQ(reading.lines, followed ? 30000u + 3u : 0u);
        EXPECT_EQ(reading.bytes, followed ? outer.size() : 0u);
        parseLine("CLOSE T ;", engine, session);
        parseLine("CLOSE I ;", engine, session);
    }
}

}  // namespace
}  // namespace dbms
