// The progress counters that the engine's long loops keep, and the line a
// terminal session draws from them.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "app/ProgressLine.h"
#include "app/StatusLine.h"
#include "store/DBEngine.h"
#include "store/io/Progress.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;

// What the counters held when the last phase ended.
ProgressReading atEnd;
int phasesEnded = 0;
void notePhaseEnd() {
    atEnd = readProgress();
    ++phasesEnded;
}

class Progress : public CapturedOutput {
protected:
    void SetUp() override {
        watchProgress(&notePhaseEnd);
        phasesEnded = 0;
    }
    void TearDown() override { watchProgress(nullptr); }
};

// Every value of a product counts once, whether one thread or several build it.
TEST_F(Progress, ProductCountsEveryValueOnce) {
    const Relation first = Relation("F", {column("a", {"1", "2", "3"}), column("b", {"x", "y", "z"})});
    const Relation second = Relation("S", {column("c", {"1", "2", "3", "4", "5"})});
    for (const std::size_t threads : {1, 3}) {
        DBEngine engine;
        engine.setWorkerThreads(threads, 1);
        const Relation product = engine.crossProduct(first, second);
        EXPECT_EQ(product.getRowCount(), 15);
        EXPECT_EQ(phasesEnded, 1);
        EXPECT_EQ(atEnd.total, 15u * 3);
        EXPECT_EQ(atEnd.done, atEnd.total) << threads << " threads";
        EXPECT_EQ(atEnd.unitsPerItem, 3u);
        phasesEnded = 0;
    }
}

// A union and a difference count the tuples of their result as they copy them.
TEST_F(Progress, UnionAndDifferenceCountTheirResult) {
    const Relation first = Relation("F", {column("a", {"1", "2", "3", "4"})});
    const Relation second = Relation("S", {column("a", {"3", "4", "5"})});
    DBEngine engine;
    EXPECT_EQ(engine.setUnion(first, second).getRowCount(), 5);
    EXPECT_EQ(atEnd.total, 5u);
    EXPECT_EQ(atEnd.done, 5u);
    EXPECT_EQ(engine.setDiff(first, second).getRowCount(), 2);
    EXPECT_EQ(atEnd.total, 2u);
    EXPECT_EQ(atEnd.done, 2u);
    EXPECT_EQ(phasesEnded, 2);
}

TEST_F(Progress, LineSaysHowFarAndThatCtrlCCancels) {
    EXPECT_EQ(progressText(), "");
    {
        const ProgressPhase phase(ProgressWork::Product, 1000u * 3, 3);
        addProgress(1500);
        EXPECT_EQ(progressText(), "dbms: product: 500 of 1000 tuples (50%); Ctrl-C cancels");
    }
    EXPECT_EQ(progressText(), "");
    {
        const ProgressPhase phase(ProgressWork::Union, 0);
        EXPECT_EQ(progressText(), "dbms: union: comparing the tuples of the operands; Ctrl-C cancels");
        ProgressPhase::restart(8);
        setProgress(2);
        EXPECT_EQ(progressText(), "dbms: union: 2 of 8 tuples (25%); Ctrl-C cancels");
    }
    {
        const ProgressPhase phase(ProgressWork::Save, 4000);
        setProgress(1000);
        EXPECT_EQ(progressText(), "dbms: SAVE: 1000 of 4000 bytes written (25%); Ctrl-C cancels");
    }
}

// The last column stays free, so that no terminal wraps the line.
TEST(StatusLineWidth, CutsBeforeTheLastColumn) {
    EXPECT_EQ(fitWidth("abcdef", 80), "abcdef");
    EXPECT_EQ(fitWidth("abcdef", 6), "abcde");
    EXPECT_EQ(fitWidth("abcdef", 4), "abc");
}

}  // namespace
}  // namespace dbms
