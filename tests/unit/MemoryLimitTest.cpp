// The run's memory limit: what is counted against it, what it refuses, and
// where it comes from.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/DemoTables.h"
#include "parser/Parser.h"
#include "parser/Session.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"
#include "store/detail/BlockMemory.h"
#include "store/io/MachineMemory.h"
#include "store/io/MemoryLimit.h"
#include "store/io/ResourceLimit.h"

namespace dbms {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Every test leaves the process without a limit, as it found it.
class MemoryLimit : public testing::CapturedOutput {
protected:
    void TearDown() override {
        setMemoryLimit(kNoMemoryLimit);
        CapturedOutput::TearDown();
    }
};

TEST_F(MemoryLimit, BlocksAreCountedWhileTheyLiveAndRefusedPastTheLimit) {
    const std::size_t before = memoryCounted();
    {
        Attribute column("a", "VARCHAR", false);
        column.appendRepeated("xy", 1'000'000);
        EXPECT_GE(memoryCounted(), before + 2'000'000);
        setMemoryLimit(memoryCounted() + kMiB);
        EXPECT_THROW(column.appendRepeated("xy", 1'000'000), ResourceLimit);
        EXPECT_EQ(column.getSize(), 1'000'000);
    }
    EXPECT_EQ(memoryCounted(), before);
}

TEST_F(MemoryLimit, AStatementPastTheLimitChangesNothingAndTheNextCanGiveMemoryBack) {
    DBEngine engine;
    Session session;
    engine.setWorkerThreads(1);
    buildDemoTables(engine);
    parseLine("A <- Food * MoarFood ;", engine, session);
    parseLine("B <- A * A ;", engine, session);
    parseLine("C <- B * B ;", engine, session);
    setMemoryLimit(memoryCounted() + 64 * 1024);
    // C * C: 1,679,616 tuples of twenty attributes.
    parseLine("D <- C * C ;", engine, session);
    EXPECT_EQ(session.lastStatus(), StatementStatus::OutOfMemory);
    EXPECT_FALSE(engine.isRelation("D"));
    // The limit is full, but a typed statement is still recorded and runs.
    setMemoryLimit(memoryCounted());
    parseLine("CLOSE C ;", engine, session);
    EXPECT_EQ(session.lastStatus(), StatementStatus::Ran);
    EXPECT_FALSE(engine.isRelation("C"));
}

TEST_F(MemoryLimit, DifferenceIsRefusedBeforeItBeginsWhenItsResultHasNoRoom) {
    DBEngine engine;
    Attribute values("v", "VARCHAR", false);
    values.appendRepeated("value", 200'000);
    const Relation first("F", std::vector<Attribute>{values});
    const Relation second("S", std::vector<Attribute>{Attribute("v", "VARCHAR", false)});
    setMemoryLimit(memoryCounted() + kMiB);
    EXPECT_THROW(engine.setDiff(first, second), ResourceLimit);
    EXPECT_THROW(engine.setUnion(first, second), ResourceLimit);
}

TEST_F(MemoryLimit, TheMachinesAvailableMemoryIsKeptAboveItsReserve) {
    ASSERT_NE(availableMachineMemory(), kUnknownMemory);
    // A reserve larger than any machine: the first read refuses.
    setMemoryLimit(kNoMemoryLimit, kNoMemoryLimit / 2);
    Attribute column("a", "VARCHAR", false);
    EXPECT_THROW(column.appendRepeated("x", kMachineCheckBytes), ResourceLimit);
    setMemoryLimit(kNoMemoryLimit, 1);
    column.appendRepeated("x", kMachineCheckBytes);
    EXPECT_EQ(column.getSize(), static_cast<int>(kMachineCheckBytes));
}

// The blocks kept for reuse take at most the room the limit leaves beside
// what is counted, and are all given back when a block is refused: the
// refusal is the one it would be without them.
TEST_F(MemoryLimit, KeptBlocksStayWithinTheLimitsRoomAndAreGivenBackWhenMemoryIsShort) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer no block is kept";
    block_memory::giveBackKept();
    const std::size_t bytes = 8 * kMiB;
    const std::size_t counted = memoryCounted();
    void* block = block_memory::allocate(bytes, block_memory::Fill::Whole);
    setMemoryLimit(counted + 4 * kMiB);
    block_memory::release(block, bytes);
    EXPECT_EQ(block_memory::keptBytes(), 0U) << "more than the limit's room";

    setMemoryLimit(counted + 12 * kMiB);
    block = block_memory::allocate(bytes, block_memory::Fill::Whole);
    block_memory::release(block, bytes);
    EXPECT_EQ(block_memory::keptBytes(), bytes);
    // Counting 6 MiB more leaves room for 6 MiB beside it: the kept block goes.
    Attribute column("a", "VARCHAR", false);
    column.reserveExactly(1, 6 * kMiB);
    EXPECT_EQ(block_memory::keptBytes(), 0U);

    setMemoryLimit(kNoMemoryLimit);
    block = block_memory::allocate(bytes, block_memory::Fill::Whole);
    block_memory::release(block, bytes);
    ASSERT_EQ(block_memory::keptBytes(), bytes);
    // A reserve larger than any machine refuses, with or without kept blocks.
    setMemoryLimit(kNoMemoryLimit, kNoMemoryLimit / 2);
    try {
        block_memory::allocate(kMachineCheckBytes, block_memory::Fill::AsUsed);
        ADD_FAILURE() << "not refused";
    } catch (const ResourceLimit& refused) {
        EXPECT_STREQ(refused.what(), "the machine's available memory would fall below its reserve");
    }
    EXPECT_EQ(block_memory::keptBytes(), 0U);
}

TEST(MachineMemory, TheReservesTable) {
    const std::size_t gib = 1024 * kMiB;
    EXPECT_EQ(processMemoryReserve(40 * kMiB), 16 * kMiB);
    EXPECT_EQ(processMemoryReserve(8 * gib), gib);
    EXPECT_EQ(machineReserveFor(512 * kMiB), 256 * kMiB);
    EXPECT_EQ(machineReserveFor(12 * gib), 4 * gib);
    EXPECT_EQ(machineReserveFor(256 * gib), 8 * gib);
    EXPECT_EQ(machineReserveFor(kUnknownMemory), 256 * kMiB);
}

// In a child: under a 4 GiB address-space limit, that limit less what is
// mapped is the room, and the memory limit is the room less the reserve.
[[noreturn]] void limitedByAddressSpace() {
    const rlimit limit{rlim_t{4096} * kMiB, rlim_t{4096} * kMiB};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    const MachineMemory memory = readMachineMemory();
    const bool least = memory.room() == memory.addressRoom && std::string(memory.source()) == "RLIMIT_AS";
    limitMemoryToMachine();
    const bool set = memoryLimit() == memory.addressRoom - processMemoryReserve(memory.addressRoom);
    std::_Exit(memory.addressRoom < 4096 * kMiB && least && set ? 0 : 1);
}

TEST(MachineMemory, AnAddressSpaceLimitIsTheRoomLessWhatIsMapped) {
    // AddressSanitizer's shadow maps more address space than any such limit.
    if (testing::kAddressSanitizer) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    EXPECT_EXIT(limitedByAddressSpace(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dbms
