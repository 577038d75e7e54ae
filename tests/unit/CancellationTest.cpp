// A statement cancelled by Ctrl-C (the interrupt flag set while it runs)
// leaves the registry and the database files as they were before it, and
// says what it left; an OPEN keeps the effects of the lines before the one
// that was running.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "TriggeringBuffer.h"
#include "app/DemoTables.h"
#include "parser/Parser.h"
#include "store/io/Interrupt.h"

namespace dbms {
namespace {

class Cancellation : public ::testing::Test {
protected:
    void SetUp() override {
        redirectOutput(&stream_);
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("dbms-cancel"));
        buildDemoTables(engine);
    }
    void TearDown() override {
        clearInterrupt();
        redirectOutput(nullptr);
    }

    static void writeFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

    // Runs line with Ctrl-C pressed once trigger is written (at once when
    // it is empty); the consequence it reports, or "not cancelled".
    std::string cancel(const std::string& line, const std::string& trigger = "") {
        if (trigger.empty()) {
            interruptRequested = 1;
        } else {
            buffer_.arm(trigger, [] { interruptRequested = 1; });
        }
        std::string said = "not cancelled";
        try {
            parse(line, engine);
        } catch (const Interrupted& cancelled) {
            said = cancelled.consequence();
        }
        buffer_.disarm();
        return said;
    }

    DBEngine engine;

private:
    testing::TriggeringBuffer buffer_;
    std::ostream stream_{&buffer_};
    testing::ScratchDirectory scratch_;
};

TEST_F(Cancellation, AQueryOrShowLeavesTheRegistryAsItWas) {
    parse("CREATE TABLE A ( x INTEGER ) ;", engine);
    parse("INSERT INTO A VALUES FROM ( 1 ) ;", engine);
    parse("INSERT INTO A VALUES FROM ( 2 ) ;", engine);
    const std::string before = testing::stateOf(engine);
    for (const char* line : {"P <- Food * MoarFood ;", "U <- A + A ;", "D <- A - A ;", "SHOW Food ;"}) {
        EXPECT_EQ(cancel(line), "") << line;
        EXPECT_EQ(testing::stateOf(engine), before) << line;
        EXPECT_EQ(interruptRequested, 0) << "the flag stays set after " << line;
    }
    // Nothing is left pending: the next statement runs whole.
    parse("P <- Food * MoarFood ;", engine);
    EXPECT_EQ(engine.getTableFromName("P").getRowCount(), 6);
}

// The same when the work is shared among threads: whichever thread sees the
// flag stops the statement, and the flag is left clear.
TEST_F(Cancellation, AQueryOnThreadsLeavesTheRegistryAsItWas) {
    engine.setWorkerThreads(4, 1);
    parse("CREATE TABLE A ( x INTEGER , y VARCHAR(20) ) ;", engine);
    for (int i = 0; i < 5000; ++i) {
        parse("INSERT INTO A VALUES FROM ( " + std::to_string(i % 3000) + " , \"v\" ) ;", engine);
    }
    const std::string before = testing::stateOf(engine);
    for (const char* line : {"P <- A * Food ;", "U <- A + A ;", "D <- A - A ;"}) {
        EXPECT_EQ(cancel(line), "") << line;
        EXPECT_EQ(testing::stateOf(engine), before) << line;
        EXPECT_EQ(interruptRequested, 0) << "the flag stays set after " << line;
    }
    parse("U <- A + A ;", engine);
    EXPECT_EQ(engine.getTableFromName("U").getRowCount(), 5000);
}

// A cancelled statement changed nothing, so nothing of it is recorded: no
// SAVE writes it. A cancelled OPEN keeps the lines it replayed.
TEST_F(Cancellation, ACancelledStatementLeavesTheHistoryAsItWas) {
    parse("CREATE TABLE A ( x INTEGER ) ;", engine);
    const std::vector<std::string> before = testing::linesOf(engine.viewCommands());
    for (const char* line : {"P <- Food * MoarFood ;", "SHOW Food ;", "SAVE db ;"}) {
        EXPECT_EQ(cancel(line).find("not cancelled"), std::string::npos) << line;
        EXPECT_EQ(testing::linesOf(engine.viewCommands()), before) << line;
    }
    writeFile("db.txt", "CREATE TABLE B ( y INTEGER ) ;\nP <- Food * MoarFood ;\nCREATE TABLE C ( y INTEGER ) ;\n");
    EXPECT_EQ(cancel("OPEN db ;", "Passing query"),
              "line 2 of db.txt was cancelled; the line before it keeps its effects");
    std::vector<std::string> opened = before;
    opened.insert(opened.end(), {"OPEN db ;", "CREATE TABLE B ( y INTEGER ) ;"});
    EXPECT_EQ(testing::linesOf(engine.viewCommands()), opened);
    parse("SAVE saved ;", engine);
    std::ifstream saved("saved.txt");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "CREATE TABLE A ( x INTEGER ) ;\nCREATE TABLE B ( y INTEGER ) ;\n");
}

TEST_F(Cancellation, ASaveLeavesTheOldFileWhole) {
    parse("CREATE TABLE A ( x INTEGER ) ;", engine);
    parse("SAVE db ;", engine);
    parse("INSERT INTO A VALUES FROM ( 1 ) ;", engine);
    const std::string files = testing::filesOf();
    EXPECT_EQ(cancel("SAVE db ;"), "db.txt is as it was");
    EXPECT_EQ(testing::filesOf(), files);
    EXPECT_EQ(cancel("SAVE other ;"), "other.txt was not written");
    EXPECT_EQ(testing::filesOf(), files);
}

TEST_F(Cancellation, AnOpenStopsAfterTheLineThatRunsAndKeepsTheLinesBefore) {
    writeFile("db.txt",
              "CREATE TABLE A ( x INTEGER ) ;\n"
              "P <- Food * MoarFood ;\n"
              "CREATE TABLE B ( y INTEGER ) ;\n");
    const std::string before = testing::stateOf(engine);
    EXPECT_EQ(cancel("OPEN db ;"), "OPEN stopped before line 1 of db.txt; nothing was replayed");
    EXPECT_EQ(testing::stateOf(engine), before);

    // Ctrl-C during the product of line 2: line 1 stays, the product is not registered, line 3 does not run.
    EXPECT_EQ(cancel("OPEN db ;", "Passing query"),
              "line 2 of db.txt was cancelled; the line before it keeps its effects");
    EXPECT_EQ(testing::registryOf(engine).substr(testing::registryOf(engine).rfind(' ') + 1), "A[x]");

    // Ctrl-C during line 1, which does not stop for it: the replay stops after it.
    EXPECT_EQ(cancel("OPEN db ;", "Command: CREATE"),
              "OPEN stopped after line 1 of db.txt; the lines replayed keep their effects");
    EXPECT_EQ(engine.getRelationNames().size(), 4u);
}

TEST_F(Cancellation, ANestedOpenSaysWhereItStopped) {
    writeFile("outer.txt", "CREATE TABLE A ( x INTEGER ) ;\nOPEN inner ;\n");
    writeFile("inner.txt", "P <- Food * MoarFood ;\n");
    EXPECT_EQ(cancel("OPEN outer ;", "Passing query"),
              "line 2 of outer.txt was cancelled (line 1 of inner.txt was cancelled; nothing before it was "
              "replayed); the line before it keeps its effects");
    EXPECT_FALSE(engine.isRelation("P"));
    EXPECT_TRUE(engine.isRelation("A"));
}

// Ctrl-C while a nested OPEN opens its file: the replay of that file stops
// before its first line, and the file that opened it within that line.
TEST_F(Cancellation, ANestedOpenStoppedBeforeItsFirstLineSaysWhere) {
    writeFile("outer.txt", "CREATE TABLE A ( x INTEGER ) ;\nOPEN inner ;\nCREATE TABLE B ( y INTEGER ) ;\n");
    writeFile("inner.txt", "CREATE TABLE C ( z INTEGER ) ;\n");
    EXPECT_EQ(cancel("OPEN outer ;", "Command: CREATE\n\nPassing the following arguments to dbEngine: \nCommand: OPEN"),
              "line 2 of outer.txt was cancelled (OPEN stopped before line 1 of inner.txt; nothing was replayed); the "
              "line before it keeps its effects");
    EXPECT_TRUE(engine.isRelation("A"));
    EXPECT_FALSE(engine.isRelation("B"));
    EXPECT_FALSE(engine.isRelation("C"));
}

// Input that never ends a line: the read stops for Ctrl-C, as a loop of the engine does.
TEST_F(Cancellation, AnOpenOfEndlessInputStops) {
    ASSERT_EQ(::symlink("/dev/zero", "zero.txt"), 0);
    const std::string before = testing::stateOf(engine);
    EXPECT_EQ(cancel("OPEN zero ;"), "OPEN stopped before line 1 of zero.txt; nothing was replayed");
    EXPECT_EQ(testing::stateOf(engine), before);
}

// A FIFO that no one writes, or no one reads, keeps OPEN and SAVE waiting in
// the system; the handler, installed without SA_RESTART, breaks the wait off.
TEST_F(Cancellation, AnOpenOrSaveThatWaitsOnAFifoStops) {
    ASSERT_EQ(::mkfifo("silent.txt", 0600), 0);
    ASSERT_EQ(::mkfifo("deaf.txt", 0600), 0);
    catchInterrupts();
    const pthread_t waiting = pthread_self();
    for (const char* line : {"OPEN silent ;", "SAVE deaf ;"}) {
        std::thread presser([waiting] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pthread_kill(waiting, SIGINT);
        });
        std::string said = "not cancelled";
        try {
            parse(line, engine);
        } catch (const Interrupted& cancelled) {
            said = cancelled.consequence();
        }
        presser.join();
        EXPECT_NE(said, "not cancelled") << line;
    }
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace dbms
