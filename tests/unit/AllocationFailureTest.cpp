// Runs statements with the n-th memory allocation failing, for every n up to
// the statement's last allocation, and checks that each one either completes
// or leaves the registry and the database files exactly as they were.
//
// This file replaces the global operator new and delete, so it is a test
// program of its own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "app/DemoTables.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"
#include "store/io/ResourceLimit.h"

namespace {

// Allocations still allowed before one fails; negative: none fails. Atomic,
// as the threads of a statement allocate side by side.
std::atomic<long> allocationsLeft{-1};
std::atomic<bool> allocationFailed{false};
// Whether every allocation after the one that failed fails too: memory
// exhausted and kept so.
std::atomic<bool> failuresStick{false};

// Whether this allocation is the one to fail: the count taken down by one,
// unless it is negative.
bool failsNow() {
    if (failuresStick && allocationFailed) return true;
    long left = allocationsLeft.load();
    while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

}  // namespace

// The replacements pair malloc with free, which GCC cannot see through the
// inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (failsNow()) {
        allocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace dbms {
namespace {

// Takes every byte without allocating, so that output cannot fail.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct Scenario {
    const char* name;
    std::vector<std::string> setup;
    std::string statement;
    // The threads the statement's work is shared among, however small; 0: the caller's alone.
    std::size_t threads;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class AllocationFailure : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        savedError_ = std::cerr.rdbuf(&discardBuffer_);
        ASSERT_NO_FATAL_FAILURE(scratch_.enter("dbms-allocation"));
    }

    void TearDown() override { std::cerr.rdbuf(savedError_); }

    void emptyDirectory() {
        DIR* directory = ::opendir(".");
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
        ::closedir(directory);
        for (const std::string& name : names) {
            if (name != "." && name != "..") ::unlink(name.c_str());
        }
    }

    static void prepare(DBEngine& engine, const Scenario& scenario) {
        engine.setWorkerThreads(scenario.threads, 1);
        buildDemoTables(engine);
    }

    // Runs the setup on a fresh engine, then the statement with allocation
    // number failAt failing (none when negative). Returns false when the
    // statement ended the run.
    static bool run(DBEngine& engine, const Scenario& scenario, long failAt) {
        prepare(engine, scenario);
        for (const std::string& line : scenario.setup) parse(line, engine);
        std::string statement = scenario.statement;
        allocationFailed = false;
        allocationsLeft = failAt;
        bool goesOn = true;
        try {
            parse(std::move(statement), engine);
        } catch (const RunEnd&) {
            goesOn = false;
        }
        allocationsLeft = -1;
        return goesOn;
    }

private:
    DiscardBuffer discardBuffer_;
    std::ostream discard_{&discardBuffer_};
    OutputRedirect redirect_{discard_};
    RunEndCatcher catchesRunEnd_;
    std::streambuf* savedError_ = nullptr;
    testing::ScratchDirectory scratch_;
};

TEST_P(AllocationFailure, LeavesTheStateAsItWasOrCompletes) {
    const Scenario& scenario = GetParam();

    std::string before;
    std::string filesBefore;
    std::string after;
    std::string filesAfter;
    {
        DBEngine engine;
        prepare(engine, scenario);
        for (const std::string& line : scenario.setup) parse(line, engine);
        before = testing::stateOf(engine);
        filesBefore = testing::filesOf();
    }
    emptyDirectory();
    {
        DBEngine engine;
        ASSERT_TRUE(run(engine, scenario, -1));
        after = testing::stateOf(engine);
        filesAfter = testing::filesOf();
    }
    ASSERT_NE(before + filesBefore, after + filesAfter) << "the statement changes nothing, so proves nothing";

    long failures = 0;
    for (long failAt = 0;; ++failAt) {
        emptyDirectory();
        DBEngine engine;
        bool goesOn = run(engine, scenario, failAt);
        if (!allocationFailed) break;
        ++failures;
        EXPECT_TRUE(goesOn) << "allocation " << failAt << " ended the run";
        std::string state = testing::stateOf(engine);
        std::string files = testing::filesOf();
        bool unchanged = state == before && files == filesBefore;
        bool complete = state == after && files == filesAfter;
        // A statement that did not complete ends the run with status 2.
        if (!complete) {
            EXPECT_TRUE(engine.hasRunOutOfMemory() || engine.hasFailedSave())
                << "allocation " << failAt << " refused the statement, and the run would end as if it had not";
        }
        EXPECT_TRUE(unchanged || complete) << "allocation " << failAt << " left:\n"
                                           << state << files << "\nbefore:\n"
                                           << before << filesBefore << "\ncomplete:\n"
                                           << after << filesAfter;
    }
    EXPECT_GT(failures, 0);
}

const Scenario kScenarios[] = {
    {"InsertIntoTwoRelationsOfOneName",
     {"CREATE TABLE T ( a INTEGER , b VARCHAR(20) ) ;", "INSERT INTO T VALUES FROM ( 1 , \"one\" ) ;",
      "CREATE TABLE T ( a INTEGER , b VARCHAR(20) ) ;", "INSERT INTO T VALUES FROM ( 2 , \"two\" ) ;"},
     "INSERT INTO T VALUES FROM ( 3 , \"a_value_too_long_to_be_held_inside_the_string_itself\" ) ;",
     0},
    {"CreateTable", {}, "CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;", 0},
    {"Union",
     {"CREATE TABLE A ( x INTEGER ) ;", "INSERT INTO A VALUES FROM ( 1 ) ;", "INSERT INTO A VALUES FROM ( 2 ) ;",
      "CREATE TABLE B ( x INTEGER ) ;", "INSERT INTO B VALUES FROM ( 2 ) ;", "INSERT INTO B VALUES FROM ( 3 ) ;"},
     "U <- A + B ;",
     0},
    {"Difference",
     {"CREATE TABLE A ( x INTEGER ) ;", "INSERT INTO A VALUES FROM ( 1 ) ;", "INSERT INTO A VALUES FROM ( 2 ) ;",
      "CREATE TABLE B ( x INTEGER ) ;", "INSERT INTO B VALUES FROM ( 2 ) ;"},
     "D <- A - B ;",
     0},
    {"Product", {}, "P <- Food * MoarFood ;", 0},
    {"ProductUnderAnExistingName", {}, "Food <- Food * MoarFood ;", 0},
    // A name too long to be held inside a string, so that CLOSE allocates at all:
    // with a short one the statement allocates nothing that could fail.
    {"Close",
     {"Food_and_MoarFood_paired <- Food * MoarFood ;", "Food_and_MoarFood_paired <- Food + Food ;"},
     "CLOSE Food_and_MoarFood_paired ;",
     0},
    {"SaveOverAnEarlierFile",
     {"CREATE TABLE A ( x INTEGER ) ;", "SAVE db ;", "INSERT INTO A VALUES FROM ( 1 ) ;"},
     "SAVE db ;",
     0},
    // The same shared among threads: a failure in any of them is the statement's.
    {"UnionOnThreads",
     {"CREATE TABLE A ( x INTEGER , y VARCHAR(20) ) ;", "INSERT INTO A VALUES FROM ( 1 , \"a\" ) ;",
      "INSERT INTO A VALUES FROM ( 2 , \"b\" ) ;", "INSERT INTO A VALUES FROM ( 2 , \"b\" ) ;",
      "CREATE TABLE B ( x INTEGER , y VARCHAR(20) ) ;", "INSERT INTO B VALUES FROM ( 2 , \"b\" ) ;",
      "INSERT INTO B VALUES FROM ( 3 , \"c\" ) ;"},
     "U <- A + B ;",
     3},
    {"DifferenceOnThreads",
     {"CREATE TABLE A ( x INTEGER ) ;", "INSERT INTO A VALUES FROM ( 1 ) ;", "INSERT INTO A VALUES FROM ( 2 ) ;",
      "INSERT INTO A VALUES FROM ( 3 ) ;", "CREATE TABLE B ( x INTEGER ) ;", "INSERT INTO B VALUES FROM ( 2 ) ;"},
     "D <- A - B ;",
     3},
    {"ProductOnThreads", {}, "P <- Food * MoarFood ;", 3},
};

// The memory budget makes a union or product past it fail as running out of
// memory does, before anything is built.
TEST(MemoryBudget, AResultPastTheBudgetFailsBeforeItIsBuilt) {
    DiscardBuffer discardBuffer;
    std::ostream discard(&discardBuffer);
    OutputRedirect redirect(discard);
    DBEngine engine;
    buildDemoTables(engine);
    const std::string before = testing::stateOf(engine);
    Relation food = engine.getTableFromName("Food");
    Relation moarFood = engine.getTableFromName("MoarFood");

    engine.setMemoryBudget(1 << 20);
    EXPECT_EQ(engine.crossProduct(food, moarFood).getRowCount(), 6);
    EXPECT_EQ(engine.setUnion(food, food).getRowCount(), 3);

    // The registry alone takes a few hundred bytes; the product about as many again.
    engine.setMemoryBudget(300);
    Relation first = food;
    Relation second = moarFood;
    Relation third = food;
    Relation fourth = food;
    allocationFailed = false;
    allocationsLeft = 0;  // the budget must refuse before the first allocation of the result
    // A limit of the program's own, which a reader can tell from memory running out.
    EXPECT_THROW(engine.crossProduct(std::move(first), std::move(second)), ResourceLimit);
    EXPECT_FALSE(allocationFailed);
    EXPECT_THROW(engine.setUnion(std::move(third), std::move(fourth)), ResourceLimit);
    EXPECT_FALSE(allocationFailed);
    allocationsLeft = -1;

    // Refused, the statement changed nothing, and the history holds no line of it for a SAVE to write.
    const std::size_t lines = engine.viewCommands().size();
    std::streambuf* savedError = std::cerr.rdbuf(&discardBuffer);
    parse("X <- Food * MoarFood ;", engine);
    std::cerr.rdbuf(savedError);
    EXPECT_EQ(testing::stateOf(engine), before);
    EXPECT_EQ(engine.viewCommands().size(), lines);
}

// Standard error kept in room of its own, as nothing may be allocated.
class FixedErrors : public std::streambuf {
public:
    std::string_view text() const { return {room_, used_}; }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof()) && used_ < sizeof room_) {
            room_[used_++] = traits_type::to_char_type(ch);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
        return count;
    }

private:
    char room_[8192];
    std::size_t used_ = 0;
};

// With every allocation failing from the n-th on, for every n up to a run
// that needs no more, an OPEN whose replay runs out says so in one whole
// line, built with no memory to spare.
TEST(ExhaustedMemory, TheMessageIsWholeWithNoMemoryToSpare) {
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.enter("dbms-exhausted"));
    std::ofstream("r.txt") << "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 1 ) ;\n"
                              "P <- Food * MoarFood ;\n";
    DiscardBuffer discardBuffer;
    std::ostream discard(&discardBuffer);
    OutputRedirect redirect(discard);
    RunEndCatcher catchesRunEnd;
    bool ranOut = true;
    long failAt = 0;
    for (; ranOut; ++failAt) {
        FixedErrors errors;
        bool whole = false;
        {
            DBEngine engine;
            engine.setWorkerThreads(1);
            buildDemoTables(engine);
            std::streambuf* savedError = std::cerr.rdbuf(&errors);
            allocationFailed = false;
            failuresStick = true;
            allocationsLeft = failAt;
            parse("OPEN r ;", engine);
            allocationsLeft = -1;
            failuresStick = false;
            ranOut = allocationFailed;
            std::cerr.rdbuf(savedError);
            std::cerr.clear();
            const std::string_view text = errors.text();
            // A failure in the session's notes after the statement (what it
            // replayed) is absorbed there: the statement itself did not run out.
            whole = engine.hasRunOutOfMemory() ? text.starts_with("dbms: not enough memory to carry out ") &&
                                                     text.ends_with("\n") && text.find('\n') == text.size() - 1
                                               : text.empty();
        }
        ASSERT_TRUE(whole) << "failing from allocation " << failAt << ": " << errors.text();
    }
    // The replay allocates more than a few times: the failures met every step of it.
    EXPECT_GT(failAt, 20);
}

INSTANTIATE_TEST_SUITE_P(Statements, AllocationFailure, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace dbms
