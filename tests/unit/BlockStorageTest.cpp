// The command history, the value ends of a column and the growing arrays keep their contents in blocks:
// the history in blocks of lines found through 16-bit offsets and a table of
// each block's first line, a large array in mapped pages that grow by moving
// rather than copying. These tests aim at the boundaries: lines that fill a
// block exactly or do not fit the rest of one, lines longer than a block,
// empty lines after them, arrays that cross into mapped pages and grow there,
// large blocks given back and taken again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/detail/BlockMemory.h"
#include "store/detail/CommandHistory.h"
#include "store/detail/GrowingArray.h"
#include "store/detail/KeptBlocks.h"
#include "store/detail/TextBlock.h"
#include "store/detail/ValueEnds.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Whether large blocks are mappings of their own pages, which come zeroed:
// not under AddressSanitizer, where every block comes from operator new.
constexpr bool kBlocksMapped = !testing::kAddressSanitizer;

// A line of the given length that begins with its number, as far as it fits.
std::string numberedLine(std::size_t number, std::size_t length) {
    std::string line(length, static_cast<char>('a' + number % 26));
    const std::string digits = std::to_string(number);
    line.replace(0, std::min(length, digits.size()), digits, 0, std::min(length, digits.size()));
    return line;
}

TEST(CommandHistoryBlocks, EveryLineComesBackWhateverTheBlocksItFalls) {
    // Lengths around the block size (64 KiB), longer ones, and many short and
    // empty lines, so that blocks end full, nearly full and after a long line.
    const std::vector<std::size_t> special = {65536, 65535, 1, 0, 0, 65537, 200000, 0, 65534, 2, 0};
    std::mt19937 random(7);
    std::vector<std::string> lines;
    CommandHistory history;
    for (std::size_t i = 0; i < 6000; ++i) {
        std::size_t length = i % 97 == 0 ? special[(i / 97) % special.size()] : random() % 150;
        lines.push_back(numberedLine(i, length));
        history.append(lines.back());
        ASSERT_EQ(history.back(), lines.back()) << i;
    }
    ASSERT_EQ(history.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(history[i], lines[i]) << i;
    EXPECT_EQ(testing::linesOf(history), lines);
    std::size_t i = 0;
    for (std::string_view line : history) ASSERT_EQ(line, lines[i++]);
}

// Lines dropped from the end, at a line within a block, at the first line
// of a block, of a chunk and of a long line's own block: the lines kept
// read back, and the lines appended afterwards take the places dropped.
TEST(CommandHistoryBlocks, DroppedLinesLeaveTheHistoryAsBeforeThem) {
    const std::vector<std::size_t> special = {65536, 65535, 1, 0, 65537, 200000, 0};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 3000; ++i) lines.push_back(numberedLine(i, i % 53 == 0 ? special[i / 53 % 7] : i % 90));
    std::mt19937 random(11);
    for (std::size_t trial = 0; trial < 40; ++trial) {
        CommandHistory history;
        const std::size_t total = 1 + random() % lines.size();
        for (std::size_t i = 0; i < total; ++i) history.append(lines[i]);
        const std::size_t kept =
            trial < 4 ? std::vector<std::size_t>{0, total - 1, 512 % total, 1024 % total}[trial] : random() % total;
        history.truncate(kept);
        ASSERT_EQ(history.size(), kept);
        for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(history[i], lines[i]) << trial << " " << i;
        // Appended again, differently: every line reads back.
        std::vector<std::string> now(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept));
        for (std::size_t i = kept; i < total + 600 && i < lines.size(); ++i) {
            now.push_back(numberedLine(i, random() % 300));
            history.append(now.back());
        }
        ASSERT_EQ(testing::linesOf(history), now) << trial;
    }
}

// A history moved from keeps no room in the blocks that moved: the lines
// appended to it afterwards, and those of the history it moved to, stay apart.
TEST(CommandHistoryBlocks, AMovedHistoryAndTheOneMovedFromGoOnApart) {
    CommandHistory from;
    from.append("CREATE TABLE T ( a INTEGER ) ;");
    from.append("INSERT INTO T VALUES FROM ( 1 ) ;");
    CommandHistory to(std::move(from));
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from history is usable again
    EXPECT_TRUE(from.empty());
    EXPECT_TRUE(from.room().empty());
    from.append("SHOW T ;");
    to.append("EXIT ;");
    EXPECT_EQ(testing::linesOf(from), (std::vector<std::string>{"SHOW T ;"}));
    EXPECT_EQ(testing::linesOf(to), (std::vector<std::string>{"CREATE TABLE T ( a INTEGER ) ;",
                                                              "INSERT INTO T VALUES FROM ( 1 ) ;", "EXIT ;"}));
    CommandHistory assigned;
    assigned.append("CLOSE T ;");
    assigned = std::move(to);
    // NOLINTNEXTLINE(bugprone-use-after-move)
    to.append("SAVE x ;");
    EXPECT_EQ(testing::linesOf(to), (std::vector<std::string>{"SAVE x ;"}));
    EXPECT_EQ(assigned.size(), 3U);
    EXPECT_EQ(assigned.back(), "EXIT ;");
}

TEST(GrowingArrayBlocks, ContentsSurviveGrowthIntoAndWithinMappedPages) {
    const std::size_t count = 3 * block_memory::kMappedBlockBytes / sizeof(uint32_t);
    GrowingArray<uint32_t> numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(static_cast<uint32_t>(i * 2654435761u));
    GrowingArray<uint32_t> copy = numbers;
    // A change to either array leaves the other as it was.
    numbers[1] = 0;
    numbers.truncate(count - 1);
    copy[0] = 1;
    ASSERT_EQ(numbers.size(), count - 1);
    ASSERT_EQ(copy.size(), count);
    EXPECT_EQ(numbers[0], 0u);
    EXPECT_EQ(numbers[1], 0u);
    EXPECT_EQ(copy[1], 2654435761u);
    for (std::size_t i = 2; i < count; ++i) ASSERT_EQ(copy[i], static_cast<uint32_t>(i * 2654435761u)) << i;
    for (std::size_t i = 2; i < count - 1; ++i) ASSERT_EQ(numbers[i], copy[i]) << i;

    // Room made ready for writing at once holds what is then written.
    GrowingArray<char> filled;
    filled.reserveFilled(block_memory::kMappedBlockBytes + 5);
    char* to = filled.makeRoom(block_memory::kMappedBlockBytes + 5);
    for (std::size_t i = 0; i < block_memory::kMappedBlockBytes + 5; ++i) to[i] = static_cast<char>(i % 251);
    filled.endAt(to + block_memory::kMappedBlockBytes + 5);
    GrowingArray<char> moved = std::move(filled);
    EXPECT_TRUE(filled.empty());
    moved.push_back('!');
    ASSERT_EQ(moved.size(), block_memory::kMappedBlockBytes + 6);
    for (std::size_t i = 0; i < block_memory::kMappedBlockBytes + 5; ++i)
        ASSERT_EQ(moved[i], static_cast<char>(i % 251));
    EXPECT_EQ(moved.back(), '!');

    // A block large enough that its pages are supplied in shares on several
    // threads, of a size that no share divides: every page of it, the last
    // share's tail too, comes zeroed (where it is mapped: under
    // AddressSanitizer it comes from operator new) and takes what is written.
    // Fresh pages, that is: none kept from an earlier block.
    block_memory::giveBackKept();
    const std::size_t large = (std::size_t{64} << 20) + 12345;
    auto* block = static_cast<unsigned char*>(block_memory::allocate(large, block_memory::Fill::Whole));
    for (std::size_t i = 0; i < large; i += 4096) {
        if (kBlocksMapped) {
            ASSERT_EQ(block[i], 0) << i;
        }
        block[i] = static_cast<unsigned char>(i >> 12);
    }
    if (kBlocksMapped) {
        ASSERT_EQ(block[large - 1], 0);
    }
    for (std::size_t i = 0; i < large; i += 4096) ASSERT_EQ(block[i], static_cast<unsigned char>(i >> 12)) << i;
    block_memory::release(block, large);
}

// The kept block taken is the nearest in size from half to twice what is
// asked, and the oldest goes first when room is made.
TEST(KeptBlocksChoice, TheNearestInSizeIsTakenAndTheOldestDroppedFirst) {
    static char places[4];
    const std::vector<std::size_t> sizes = {40, 10, 16, 12};
    struct Case {
        std::size_t asked;
        std::size_t taken;  // 0: none
    };
    for (const Case& c : {Case{11, 10}, Case{12, 12}, Case{15, 16}, Case{30, 40}, Case{80, 40}, Case{81, 0}, Case{4, 0},
                          Case{5, 10}, Case{100, 0}}) {
        KeptBlocks kept;
        for (std::size_t i = 0; i < sizes.size(); ++i) kept.keep(KeptBlocks::Block{&places[i], sizes[i]});
        const KeptBlocks::Block taken = kept.take(c.asked);
        EXPECT_EQ(taken.bytes, c.taken) << c.asked;
        EXPECT_EQ(kept.bytes(), 78 - c.taken) << c.asked;
        if (c.taken != 0) {
            const auto at = static_cast<std::size_t>(std::find(sizes.begin(), sizes.end(), c.taken) - sizes.begin());
            EXPECT_EQ(taken.address, &places[at]) << c.asked;
        }
    }
    KeptBlocks kept;
    for (std::size_t i = 0; i < KeptBlocks::kMaxBlocks; ++i) kept.keep(KeptBlocks::Block{&places[i % 4], i + 1});
    EXPECT_TRUE(kept.full());
    EXPECT_EQ(kept.dropOldest().bytes, 1U);
    EXPECT_EQ(kept.dropOldest().bytes, 2U);
    EXPECT_FALSE(kept.full());
    EXPECT_EQ(kept.take(KeptBlocks::kMaxBlocks).bytes, KeptBlocks::kMaxBlocks);
    EXPECT_EQ(kept.dropOldest().bytes, 3U);
}

// A large block given back is kept, and the next allocation of about its
// size takes it with the pages it had, resized to what is asked: smaller, or
// larger with the kept contents first. One of a size far from it maps its own.
TEST(GrowingArrayBlocks, AGivenBackBlockIsTakenAgainByTheNextOfAboutItsSize) {
    if (!kBlocksMapped) GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    block_memory::giveBackKept();
    const std::size_t bytes = 4 * block_memory::kMappedBlockBytes;
    const std::size_t counted = memoryCounted();
    struct Case {
        std::size_t asked;
        bool reused;
    };
    for (const Case& c : {Case{bytes, true}, Case{bytes * 3 / 4, true}, Case{bytes * 3 / 2, true},
                          Case{bytes / 3, false}, Case{bytes * 3, false}}) {
        auto* first = static_cast<unsigned char*>(block_memory::allocate(bytes, block_memory::Fill::Whole));
        for (std::size_t i = 0; i < bytes; i += 4096) first[i] = static_cast<unsigned char>(1 + i / 4096 % 250);
        block_memory::release(first, bytes);
        EXPECT_EQ(block_memory::keptBytes(), bytes);
        EXPECT_EQ(memoryCounted(), counted);

        auto* next = static_cast<unsigned char*>(block_memory::allocate(c.asked, block_memory::Fill::Whole));
        EXPECT_EQ(memoryCounted(), counted + c.asked) << c.asked;
        EXPECT_EQ(block_memory::keptBytes(), c.reused ? 0 : bytes) << c.asked;
        // Reused, the pages keep what was written; fresh, they come zeroed.
        for (std::size_t i = 0; i < std::min(bytes, c.asked); i += 4096) {
            ASSERT_EQ(next[i], c.reused ? 1 + i / 4096 % 250 : 0) << c.asked << " at " << i;
        }
        for (std::size_t i = bytes; i < c.asked; i += 4096) ASSERT_EQ(next[i], 0) << c.asked << " at " << i;
        for (std::size_t i = 0; i < c.asked; i += 4096) next[i] = 7;
        next[c.asked - 1] = 7;
        block_memory::release(next, c.asked);
        block_memory::giveBackKept();
        EXPECT_EQ(block_memory::keptBytes(), 0U);
    }
}

// A value copied from another column whose text block lies right after this
// one's characters is that column's, not this one's own: when the copy grows
// this block (and it moves), the value is still read from where it is. Kept
// blocks, taken again in turn, lay two columns' blocks side by side.
TEST(GrowingArrayBlocks, AValueFromTheBlockRightAfterThisOneIsCopiedWhenThisOneMoves) {
    block_memory::giveBackKept();
    const std::string value(64 * 1024, 'p');
    for (int values = 1; values < 80; ++values) {
        SCOPED_TRACE(values);
        Attribute column("a", "VARCHAR", false);
        for (int i = 0; i < values; ++i) column.addCell(value);
        const Attribute other = column;
        column.reserve(column.getSize() + 4);
        for (int i = 0; i < 4; ++i) column.addCell(other.viewValue(0));
        for (int i = 0; i < column.getSize(); ++i) ASSERT_TRUE(column.viewValue(i) == value) << "value " << i;
    }
    block_memory::giveBackKept();
}

// Blocks given back by the workers of a product at once are all kept, and
// the next product takes them: the same result, no fresh pages.
TEST(GrowingArrayBlocks, AProductAfterAnotherReusesItsBlocksAndGivesTheSameResult) {
    if (!kBlocksMapped) GTEST_SKIP() << "under AddressSanitizer every block comes from operator new";
    block_memory::giveBackKept();
    DBEngine engine;
    engine.setWorkerThreads(4, 1);
    Attribute id("id", "INTEGER", false);
    Attribute word("word", "VARCHAR", false);
    Attribute other("other", "VARCHAR", false);
    for (int i = 0; i < 1000; ++i) {
        id.addCell(std::to_string(i));
        word.addCell(std::string(static_cast<std::size_t>(1 + i % 40), static_cast<char>('a' + i % 26)));
        other.addCell(std::string(static_cast<std::size_t>(1 + i % 7), static_cast<char>('A' + i % 26)));
    }
    const Relation first("A", std::vector<Attribute>{id, word});
    const Relation second("B", std::vector<Attribute>{other});
    const auto digest = [](const Relation& relation) {
        std::size_t hash = 0;
        for (const Attribute& column : relation.viewAttributes()) {
            for (int row = 0; row < column.getSize(); ++row) {
                hash = hash * 31 + std::hash<std::string_view>{}(column.viewValue(static_cast<std::size_t>(row)));
            }
        }
        return hash;
    };
    std::size_t before = 0;
    {
        const Relation product = engine.crossProduct(first, second);
        ASSERT_EQ(product.getRowCount(), 1'000'000);
        before = digest(product);
    }
    const std::size_t kept = block_memory::keptBytes();
    EXPECT_GE(kept, std::size_t{25'000'000});
    const Relation again = engine.crossProduct(first, second);
    EXPECT_LT(block_memory::keptBytes(), kept);
    EXPECT_EQ(digest(again), before);
}

// Steps of every size: nothing, short values, values of 256 characters and
// more (which turn their group wide) and values longer than 64 KiB.
// Every end must read back as pushed after appends, removals from the end,
// truncation into and past wide groups, and copies.
TEST(ValueEndsGroups, EveryEndReadsBackAsPushedAcrossNarrowAndWideGroups) {
    std::mt19937 random(11);
    const std::vector<uint32_t> steps = {0, 1, 7, 20, 255, 256, 300, 65535, 65536, 70000};
    ValueEnds ends;
    std::vector<uint32_t> expected;
    auto check = [&](const ValueEnds& actual, const char* after) {
        ASSERT_EQ(actual.size(), expected.size()) << after;
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << after << " " << i;
    };
    for (int round = 0; round < 40; ++round) {
        const std::size_t pushes = random() % 1500;
        // Mostly short steps, so that groups stay narrow, with runs of long ones.
        const bool longRun = round % 3 == 0;
        for (std::size_t i = 0; i < pushes; ++i) {
            uint32_t step = longRun ? steps[random() % steps.size()] : steps[random() % 5];
            uint32_t end = (expected.empty() ? 0 : expected.back()) + step;
            ends.push_back(end);
            expected.push_back(end);
        }
        check(ends, "pushes");
        const std::size_t keep = expected.empty() ? 0 : random() % (expected.size() + 1);
        if (round % 2 == 0) {
            ends.truncate(keep);
            expected.resize(keep);
            check(ends, "truncate");
        } else {
            for (std::size_t i = 0; i < 300 && !expected.empty(); ++i) {
                ends.pop_back();
                expected.pop_back();
            }
            check(ends, "pop_back");
        }
        ValueEnds copy = ends;
        check(copy, "copy");
    }
    ends.clear();
    expected.clear();
    check(ends, "clear");
}

// Every way of appending ends, taken at random against a plain array of the
// same ends: single pushes, runs moved from another set of ends or from the
// set itself, repeated steps, truncation and copies. The lengths chosen sit
// at the edges of what a group holds in one byte a value (254, 255) and make
// subgroups start past 64 KiB within a group (runs of 254-byte values), which
// turns a group wide partway, in a push and in a run.
TEST(ValueEndsGroups, EveryWayOfAppendingAgreesWithPlainEnds) {
    std::mt19937 random(29);
    const std::vector<uint32_t> lengths = {0, 1, 13, 20, 254, 255, 256, 4000, 70000};
    ValueEnds ends;
    std::vector<uint32_t> expected;
    auto last = [&] { return expected.empty() ? uint32_t{0} : expected.back(); };
    auto check = [&](const ValueEnds& actual, const std::vector<uint32_t>& model, int round, const char* step) {
        ASSERT_EQ(actual.size(), model.size()) << round << " " << step;
        ASSERT_EQ(actual.back(), model.empty() ? 0 : model.back()) << round << " " << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(actual[i], model[i]) << round << " " << step << " " << i;
            const ValueEnds::Span span = actual.span(i);
            ASSERT_EQ(span.start, i == 0 ? 0 : model[i - 1]) << round << " " << step << " " << i;
            ASSERT_EQ(span.end, model[i]) << round << " " << step << " " << i;
        }
        std::size_t visited = 0;
        const std::size_t from = model.empty() ? 0 : static_cast<std::size_t>(random()) % model.size();
        actual.forEachEnd(from, model.size(), [&](std::size_t i, uint32_t start, uint32_t end) {
            ASSERT_EQ(i, from + visited);
            ASSERT_EQ(start, i == 0 ? 0 : model[i - 1]);
            ASSERT_EQ(end, model[i]);
            ++visited;
        });
        ASSERT_EQ(visited, model.size() - from) << round << " " << step;
    };
    // Mostly short values, in one run of a kind: runs of 254 reach 64 KiB within a group.
    auto pickLength = [&](int kind) -> uint32_t {
        if (kind == 0) return static_cast<uint32_t>(random() % 21);
        if (kind == 1) return 254;
        return random() % 4 == 0 ? lengths[random() % lengths.size()] : static_cast<uint32_t>(random() % 30);
    };
    ValueEnds other;
    std::vector<uint32_t> otherModel;
    for (std::size_t i = 0; i < 3000; ++i) {
        const uint32_t end = (otherModel.empty() ? 0 : otherModel.back()) + pickLength(static_cast<int>(i / 600) % 3);
        other.push_back(end);
        otherModel.push_back(end);
    }
    check(other, otherModel, -1, "source");
    for (int round = 0; round < 60; ++round) {
        const int kind = round % 3;
        switch (random() % 4) {
            case 0: {
                const std::size_t pushes = random() % 700;
                for (std::size_t i = 0; i < pushes; ++i) {
                    const uint32_t end = last() + pickLength(kind);
                    ends.push_back(end);
                    expected.push_back(end);
                }
                check(ends, expected, round, "pushes");
                break;
            }
            case 1: {
                const bool itself = random() % 2 == 0 && !expected.empty();
                const std::vector<uint32_t> sourceModel = itself ? expected : otherModel;
                const std::size_t first = static_cast<std::size_t>(random()) % sourceModel.size();
                const std::size_t end = first + static_cast<std::size_t>(random()) % (sourceModel.size() - first + 1);
                const uint32_t from = first == 0 ? 0 : sourceModel[first - 1];
                const uint32_t to = last();
                ends.appendMoved(itself ? ends : other, first, end, from, to);
                for (std::size_t i = first; i < end; ++i) expected.push_back(sourceModel[i] - from + to);
                check(ends, expected, round, itself ? "moved from itself" : "moved");
                break;
            }
            case 2: {
                const uint32_t step = random() % 3 == 0 ? lengths[random() % lengths.size()] : pickLength(kind);
                const std::size_t count = random() % 900;
                ends.appendSteps(last(), step, count);
                for (std::size_t i = 0; i < count; ++i) expected.push_back(last() + step);
                check(ends, expected, round, "steps");
                break;
            }
            default: {
                const std::size_t keep =
                    expected.empty() ? 0 : static_cast<std::size_t>(random()) % (expected.size() + 1);
                ends.truncate(keep);
                expected.resize(keep);
                check(ends, expected, round, "truncate");
                ValueEnds copy = ends;
                check(copy, expected, round, "copy");
                const uint32_t end = last() + pickLength(kind);
                copy.push_back(end);
                std::vector<uint32_t> longer = expected;
                longer.push_back(end);
                check(copy, longer, round, "push onto a copy");
                break;
            }
        }
        // Sums stay far below 4 GiB.
        if (last() > (uint32_t{1} << 30)) {
            ends.clear();
            expected.clear();
        }
    }
}

// A column whose values are all empty has a text block that never took
// memory: removing, repeating and appending its values must not hand a null
// pointer to the C library (found by fuzz/fuzz_relation.cpp).
// A short text is appended in one fixed-size copy while the block has room
// for the longest; a longer text, or a block without that room, takes
// nothing, and the block is as it was.
TEST(TextBlockShortAppends, TakeWhatFitsTheFixedCopyAndNothingElse) {
    TextBlock block;
    // Each text is followed by bytes that may be read, up to kShort from its start.
    const std::string padded = std::string("abc") + std::string(TextBlock::kShort, '#');
    const std::string_view abc = std::string_view(padded).substr(0, 3);
    EXPECT_FALSE(block.appendShort(abc));
    EXPECT_EQ(block.size(), 0U);
    block.reserve(TextBlock::kShort + 3);
    EXPECT_TRUE(block.appendShort(abc));
    EXPECT_EQ(block.view(), "abc");
    const std::string longer(TextBlock::kShort + 1, 'l');
    EXPECT_FALSE(block.appendShort(longer));
    EXPECT_EQ(block.view(), "abc");
    // Room for kShort more no longer: nothing is taken.
    if (!block.hasShortRoom()) {
        EXPECT_FALSE(block.appendShort(abc));
        EXPECT_EQ(block.view(), "abc");
    }
}

TEST(TextBlockWithoutMemory, EmptyValuesComeAndGo) {
    std::ostringstream discarded;
    OutputRedirect redirect(discarded);
    Attribute column("a", "VARCHAR", false);
    column.addCell("");
    column.addCell("");
    column.appendRepeated("", 3);
    column.appendValues(column);
    EXPECT_EQ(column.getSize(), 10);
    column.removeCell(0);
    column.removeCell(8);
    EXPECT_EQ(column.getSize(), 8);
    EXPECT_EQ(column.textSize(), 0u);

    Relation relation("R", {Attribute("a", "VARCHAR", false), Attribute("b", "VARCHAR", false)});
    relation.insertTuple({"", ""});
    relation.insertTuple({"", ""});
    relation.removeTuple(1);
    relation.removeTuple(0);
    EXPECT_EQ(relation.getRowCount(), 0);
    EXPECT_EQ(discarded.str(), " 0\n 8\n 1\n 1\n 0\n 0\n");
}

}  // namespace
}  // namespace dbms
