// The values of an attribute lie end to end in one block of text. These tests
// aim at what that layout could get wrong: the boundaries between values when
// values are removed, kept or appended in bulk, values taken from the
// attribute itself while its block moves, and values of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/detail/ColumnFromRuns.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::valuesOf;

// Empty values (the first of all, and one between others), one-character
// values, values of neighbouring lengths, a long one and one holding quotes
// and blanks: each must come back from the block of text with exactly its own
// bytes, which only the recorded ends tell apart.
const std::vector<std::string> kMixed = {
    "", "a", "fifteen-chars-x", "sixteen-chars-xy", "", std::string(300, 'z'), "with \"quotes\" and blanks", "b"};

TEST(ColumnStorage, ValuesOfEveryLengthComeBackExactlyAndInOrder) {
    Attribute attribute = column("v", kMixed);
    ASSERT_EQ(attribute.getSize(), static_cast<int32_t>(kMixed.size()));
    EXPECT_EQ(attribute.getValues(), kMixed);
    for (std::size_t i = 0; i < kMixed.size(); ++i) {
        EXPECT_EQ(attribute[static_cast<int32_t>(i)], kMixed[i]) << i;
        EXPECT_EQ(attribute.viewValue(i), kMixed[i]) << i;
    }
}

class ColumnRemoval : public CapturedOutput {};

TEST_F(ColumnRemoval, LaterValuesKeepTheirTextAfterAnEarlierOneGoes) {
    Attribute attribute = column("v", {"alpha", "", "beta-is-longer-than-sixteen", "g"});
    attribute.removeCell(0);
    attribute.removeCell(0);  // the empty value
    EXPECT_EQ(takeOutput(), "alpha 0\n 0\n");
    EXPECT_EQ(valuesOf(attribute), "beta-is-longer-than-sixteen,g");
    attribute.addCell("after");
    attribute.removeCell(1);
    EXPECT_EQ(takeOutput(), "g 1\n");
    EXPECT_EQ(valuesOf(attribute), "beta-is-longer-than-sixteen,after");
    attribute.removeCell(1);
    attribute.removeCell(0);
    EXPECT_EQ(attribute.getSize(), 0);
    attribute.addCell("again");
    EXPECT_EQ(valuesOf(attribute), "again");
}

// addReadableCell appends on a count of the room it has made, which every
// other change of the values must end: each of them, at random between runs
// of such appends across block, group and subgroup boundaries, against a
// plain list of the values; and copies and moves, which take no count along.
// removeCell writes what it removes.
class ReadableCells : public CapturedOutput {};

TEST_F(ReadableCells, StayRightBetweenEveryOtherChange) {
    std::mt19937_64 random(20270103);
    // The values lie in a text that may be read 32 bytes past each one's start.
    const std::string source = std::string(40, 'q') + "0123456789abcdefghijklmnopqrstuvwxyz" + std::string(64, '\0');
    Attribute attribute("v", "VARCHAR", false);
    std::vector<std::string> model;
    const auto readable = [&] {
        const std::size_t count = random() % 600;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t from = random() % 40;
            const std::size_t length = random() % 34;
            const std::string_view value(source.data() + from, length);
            attribute.addReadableCell(value);
            model.emplace_back(value);
        }
    };
    for (int round = 0; round < 200; ++round) {
        readable();
        switch (random() % 10) {
            case 0:
                attribute.clearAllValues();
                model.clear();
                break;
            case 1:
                // Back over group boundaries too, as a rejected tuple is taken back.
                for (std::size_t drops = random() % 300; drops != 0 && !model.empty(); --drops) {
                    attribute.dropLastCell();
                    model.pop_back();
                    attribute.addReadableCell(std::string_view(source.data(), drops % 33));
                    model.emplace_back(source.data(), drops % 33);
                    attribute.dropLastCell();
                    model.pop_back();
                }
                break;
            case 2:
                if (!model.empty()) {
                    attribute.removeCell(0);
                    model.erase(model.begin());
                }
                break;
            case 3: {
                std::vector<bool> keep(model.size());
                std::vector<std::string> kept;
                for (std::size_t i = 0; i < keep.size(); ++i) {
                    keep[i] = random() % 3 != 0;
                    if (keep[i]) kept.push_back(model[i]);
                }
                attribute.keepValues(keep);
                model = kept;
                break;
            }
            case 4: {
                const std::string value(random() % 300, 'w');
                attribute.addCell(value);
                model.push_back(value);
                break;
            }
            case 5:
                attribute.appendRepeated("rep", 1 + random() % 20);
                while (model.size() < static_cast<std::size_t>(attribute.getSize())) model.emplace_back("rep");
                break;
            case 6:
                attribute = Attribute(attribute);
                break;
            case 7: {
                Attribute moved(std::move(attribute));
                attribute = std::move(moved);
                break;
            }
            case 8:
                attribute.reserve(model.size() + random() % 1000, attribute.textSize() + random() % 4000);
                break;
            default: {
                attribute.appendRange(Attribute(attribute), 0, model.size() / 2);
                const std::vector<std::string> half(model.begin(),
                                                    model.begin() + static_cast<std::ptrdiff_t>(model.size() / 2));
                model.insert(model.end(), half.begin(), half.end());
                break;
            }
        }
        ASSERT_EQ(attribute.getValues(), model) << round;
    }
    takeOutput();
}

TEST(ColumnStorage, AValueOfTheAttributeItselfCanBeAddedWhileItsBlockGrows) {
    Attribute attribute = column("v", {"seed-value-longer-than-sixteen"});
    // Every round doubles the values, so the text block has to move many times
    // while the value being added still lies in it.
    for (int round = 0; round < 12; ++round) {
        const std::size_t count = static_cast<std::size_t>(attribute.getSize());
        for (std::size_t i = 0; i < count; ++i) attribute.addCell(attribute.viewValue(i));
    }
    ASSERT_EQ(attribute.getSize(), 4096);
    for (int32_t i = 0; i < attribute.getSize(); ++i) ASSERT_EQ(attribute[i], "seed-value-longer-than-sixteen") << i;
}

TEST(ColumnStorage, AppendingAnAttributeToItselfDoublesItsValues) {
    Attribute attribute = column("v", kMixed);
    attribute.appendValues(attribute);
    std::vector<std::string> twice = kMixed;
    twice.insert(twice.end(), kMixed.begin(), kMixed.end());
    EXPECT_EQ(attribute.getValues(), twice);
    attribute.addCell("last");
    EXPECT_EQ(attribute[static_cast<int32_t>(twice.size())], "last");
}

// Selection keeps the rows whose value matches: the kept values move down
// over the dropped ones, each keeping its own text.
struct Kept {
    const char* wanted;
    const char* values;
};

class ColumnSelection : public ::testing::TestWithParam<Kept> {};

TEST_P(ColumnSelection, KeptValuesMoveDownWhole) {
    Relation relation = testing::relation("R", {"k", "v"},
                                          {{"x", "first-value-is-long-enough"},
                                           {"y", ""},
                                           {"x", "third"},
                                           {"y", "fourth-value-also-long-enough"},
                                           {"x", ""},
                                           {"x", "sixth"}});
    DBEngine engine;
    Relation kept = engine.selection("k", GetParam().wanted, relation);
    EXPECT_EQ(valuesOf(kept[1]), GetParam().values);
    EXPECT_EQ(kept[0].getSize(), kept[1].getSize());
}

INSTANTIATE_TEST_SUITE_P(Patterns, ColumnSelection,
                         ::testing::Values(Kept{"x", "first-value-is-long-enough,third,,sixth"},
                                           Kept{"y", ",fourth-value-also-long-enough"}, Kept{"none", ""}));

TEST(ColumnStorage, ProductColumnsRepeatEachValueWhole) {
    Relation left = testing::relation("L", {"a"}, {{""}, {"left-value-longer-than-sixteen"}});
    Relation right = testing::relation("R", {"b"}, {{"r1"}, {""}, {"right-value-longer-than-sixteen"}});
    Relation product = DBEngine().crossProduct(left, right);
    EXPECT_EQ(valuesOf(product[0]),
              ",,,left-value-longer-than-sixteen,left-value-longer-than-sixteen,left-value-longer-than-sixteen");
    EXPECT_EQ(valuesOf(product[1]), "r1,,right-value-longer-than-sixteen,r1,,right-value-longer-than-sixteen");
}

// Values long enough (256 characters and more) that their group keeps its
// ends in full: removals, selections, appends to itself and the undo of an
// append must keep every boundary, on both sides of such values.
TEST_F(ColumnRemoval, LongValuesKeepTheirBoundariesThroughEveryChange) {
    std::vector<std::string> model;
    for (std::size_t i = 0; i < 700; ++i) {
        std::size_t length = i % 50 == 7 ? 70000 + i : (i % 9 == 0 ? 400 : i % 13);
        model.push_back(std::string(length, static_cast<char>('a' + i % 26)));
    }
    Attribute attribute = column("v", model);
    ASSERT_EQ(attribute.getValues(), model);

    std::vector<bool> keep(model.size());
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < model.size(); ++i) {
        keep[i] = i % 3 != 1;
        if (keep[i]) kept.push_back(model[i]);
    }
    attribute.keepValues(keep);
    ASSERT_EQ(attribute.getValues(), kept);

    for (int32_t at : {0, 5, 100, 250}) {
        attribute.removeCell(at);
        kept.erase(kept.begin() + at);
    }
    ASSERT_EQ(attribute.getValues(), kept);

    attribute.appendValues(attribute);
    std::vector<std::string> twice = kept;
    twice.insert(twice.end(), kept.begin(), kept.end());
    ASSERT_EQ(attribute.getValues(), twice);

    attribute.addCell(std::string(66000, 'q'));
    attribute.dropLastCell();
    attribute.dropLastCell();
    twice.pop_back();
    ASSERT_EQ(attribute.getValues(), twice);
    attribute.appendRepeated(std::string(300, 'r'), 500);
    twice.insert(twice.end(), 500, std::string(300, 'r'));
    ASSERT_EQ(attribute.getValues(), twice);
}

void checkRangesCopied(const Attribute& source, const std::vector<std::string>& model);

// Runs of values copied from one column to another keep their lengths as they
// are, with the starts of the destination's groups and subgroups made anew.
// Ranges starting and ending at every phase of the 256-value groups, into
// columns already holding every phase of values, over values short and long
// (a group holding a long one keeps full ends, in the source, the destination
// or both).
TEST(ColumnStorage, RangesCopiedBetweenColumnsKeepEveryBoundary) {
    // Long values in some groups, whose ends are then kept in full; and long
    // values in the second half of even groups and the first half of odd ones,
    // so that a group of the destination takes the halves of two of them.
    std::vector<std::string> wideGroups;
    std::vector<std::string> straddling;
    for (std::size_t i = 0; i < 1500; ++i) {
        const char letter = static_cast<char>('a' + i % 26);
        wideGroups.emplace_back((i / 256) % 3 == 2 && i % 5 == 0 ? 1400 + i % 7 : i % 11, letter);
        straddling.emplace_back((i % 256 >= 128) == ((i / 256) % 2 == 0) ? 300 : i % 3, letter);
    }
    for (const std::vector<std::string>& model : {wideGroups, straddling}) {
        const Attribute source = column("v", model);
        checkRangesCopied(source, model);
    }
}

void checkRangesCopied(const Attribute& source, const std::vector<std::string>& model) {
    struct Range {
        std::size_t already;  // values in the destination before the copy
        std::size_t first;
        std::size_t last;
    };
    for (const Range& range : {Range{0, 0, 1500}, Range{1, 0, 1500}, Range{128, 0, 1500}, Range{255, 3, 700},
                               Range{256, 256, 512}, Range{300, 511, 1499}, Range{7, 600, 601}, Range{700, 200, 1300},
                               Range{1000, 1, 255}, Range{513, 250, 1100}, Range{40, 1100, 1100}}) {
        std::vector<std::string> expected(model.begin() + static_cast<std::ptrdiff_t>(1500 - range.already),
                                          model.end());
        Attribute destination = column("w", expected);
        expected.insert(expected.end(), model.begin() + static_cast<std::ptrdiff_t>(range.first),
                        model.begin() + static_cast<std::ptrdiff_t>(range.last));
        destination.appendRange(source, range.first, range.last);
        ASSERT_EQ(destination.getValues(), expected) << range.already << " " << range.first << " " << range.last;
        destination.addCell("after");
        ASSERT_EQ(destination.viewValue(expected.size()), "after");
    }
}

// Repeated values are appended a run of lengths at a time too: runs that
// start at every phase of a group, and steps long enough that a group keeps
// full ends.
TEST(ColumnStorage, RepeatedValuesKeepTheirBoundariesAtEveryPhase) {
    for (std::size_t already : {0, 1, 100, 255, 256, 257}) {
        for (std::size_t length : {0, 1, 5, 300}) {
            std::vector<std::string> expected(already, "pre");
            Attribute attribute = column("v", expected);
            attribute.appendRepeated(std::string(length, 'r'), 700);
            attribute.appendRepeated("tail", 3);
            expected.insert(expected.end(), 700, std::string(length, 'r'));
            expected.insert(expected.end(), 3, "tail");
            ASSERT_EQ(attribute.getValues(), expected) << already << " " << length;
        }
    }
}

// Columns large enough that their room is mapped pages, reserved exactly and
// made ready for writing: every value in its place, the last one too.
TEST(ColumnStorage, LargeProductColumnsHoldEveryValue) {
    auto label = [](const char* prefix, std::size_t number) {
        std::string text(prefix);
        text.append(std::to_string(number));
        return text;
    };
    std::vector<std::vector<std::string>> leftRows;
    std::vector<std::vector<std::string>> rightRows;
    for (std::size_t i = 0; i < 300; ++i) leftRows.push_back({label("left-", i)});
    for (std::size_t i = 0; i < 1000; ++i) rightRows.push_back({label("r", i)});
    Relation product =
        DBEngine().crossProduct(testing::relation("L", {"a"}, leftRows), testing::relation("R", {"b"}, rightRows));
    const Attribute& left = product.viewAttributes()[0];
    const Attribute& right = product.viewAttributes()[1];
    ASSERT_EQ(left.getSize(), 300000);
    ASSERT_EQ(right.getSize(), 300000);
    for (std::size_t row = 0; row < 300000; row += 997) {
        ASSERT_EQ(left.viewValue(row), label("left-", row / 1000)) << row;
        ASSERT_EQ(right.viewValue(row), label("r", row % 1000)) << row;
    }
    EXPECT_EQ(left.viewValue(299999), "left-299");
    EXPECT_EQ(right.viewValue(299999), "r999");
}

// A column of a union's or a difference's result is the same whether the
// runs of each operand are copied a run at a time or taken by a walk over its
// values: runs of one row, long runs, runs apart and adjoining groups, over
// values of every length (a group with a value of 300 characters keeps full
// ends), no runs at all, and either operand without runs.
TEST(ColumnStorage, ColumnsFromRunsAreTheSameCopiedOrWalked) {
    std::mt19937 random(28);
    std::vector<std::string> modelA;
    std::vector<std::string> modelB;
    for (std::size_t i = 0; i < 3000; ++i) {
        modelA.emplace_back(i % 700 == 5 ? 300 : random() % 24, static_cast<char>('a' + i % 26));
        modelB.emplace_back(random() % 9, static_cast<char>('A' + i % 26));
    }
    const Attribute a = column("v", modelA);
    const Attribute b = column("v", modelB);
    auto randomRuns = [&](std::size_t rows, std::size_t longest, std::size_t gap) {
        std::vector<RowRun> runs;
        std::size_t row = random() % 3;
        while (true) {
            const std::size_t length = 1 + random() % longest;
            if (row + length > rows) break;
            runs.push_back(RowRun{row, row + length});
            row += length + 1 + random() % gap;
        }
        return runs;
    };
    auto expected = [](const std::vector<RowRun>& runs, const std::vector<std::string>& model,
                       std::vector<std::string>& into) {
        for (const RowRun& run : runs) {
            for (std::size_t row = run.first; row < run.last; ++row) into.push_back(model[row]);
        }
    };
    const std::vector<std::vector<RowRun>> shapes = {{},
                                                     randomRuns(3000, 1, 2),
                                                     randomRuns(3000, 3, 2),
                                                     randomRuns(3000, 400, 50),
                                                     {RowRun{0, 3000}},
                                                     randomRuns(3000, 2, 300),
                                                     {RowRun{2999, 3000}}};
    // Columns of empty values only, whose text is no block at all.
    const Attribute empty = column("v", std::vector<std::string>(40, ""));
    for (const RunCopy copy : {RunCopy::ARunAtATime, RunCopy::Walking}) {
        const std::vector<RowRun> runs = {RowRun{0, 1}, RowRun{3, 5}, RowRun{39, 40}};
        const Attribute made = columnFromRuns(empty, runs, empty, runs, copy);
        ASSERT_EQ(made.getValues(), std::vector<std::string>(8, ""));
    }
    for (const std::vector<RowRun>& firstRuns : shapes) {
        for (const std::vector<RowRun>& secondRuns : shapes) {
            std::vector<std::string> values;
            expected(firstRuns, modelA, values);
            expected(secondRuns, modelB, values);
            for (const RunCopy copy : {RunCopy::Either, RunCopy::ARunAtATime, RunCopy::Walking}) {
                Attribute made = columnFromRuns(a, firstRuns, b, secondRuns, copy);
                ASSERT_EQ(made.getValues(), values) << firstRuns.size() << " " << secondRuns.size();
                made.addCell("after");
                ASSERT_EQ(made.viewValue(values.size()), "after");
            }
        }
    }
}

// Values written in place after their room is made: their ends come from
// the lengths (a long one makes its group wide), and a writer that fails
// midway leaves the column as it was.
TEST(ColumnStorage, ValuesWrittenInPlaceKeepTheirBoundariesOrLeaveNoTrace) {
    Attribute made = column("v", kMixed);
    const std::vector<std::string> more = {"x", "", std::string(400, 'q'), "yz"};
    std::vector<uint32_t> lengths;
    std::string text;
    for (const std::string& value : more) {
        lengths.push_back(static_cast<uint32_t>(value.size()));
        text += value;
    }
    EXPECT_THROW(made.appendWritten(lengths.data(), lengths.size(), text.size(),
                                    [&](char* to) {
                                        to[0] = 'x';
                                        throw std::runtime_error("stopped");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(made.getValues(), kMixed);
    made.appendWritten(lengths.data(), lengths.size(), text.size(),
                       [&](char* to) { std::copy(text.begin(), text.end(), to); });
    std::vector<std::string> expected = kMixed;
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(made.getValues(), expected);
    made.addCell("after");
    EXPECT_EQ(made.viewValue(expected.size()), "after");
}

}  // namespace
}  // namespace dbms
