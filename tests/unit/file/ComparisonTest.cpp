// dbms-file compare: what differs first between two relations, in each of
// the three ways of comparing tuples, and the escaping of the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../TestSupport.h"
#include "FileTestSupport.h"
#include "app/file/CompareReport.h"
#include "app/file/Comparison.h"

namespace dbms {
namespace {

using Kind = RelationDifference::Kind;
using testing::column;
using testing::relation;
using testing::rendered;

using Rows = std::vector<std::vector<std::string>>;

// Both sides of a tuple comparison come from here under the same name R and attributes a and b, so
// two of them part in their tuples or their number, not in their attributes, even when rows is
// empty.
Relation pairs(const Rows& rows) { return relation("R", {"a", "b"}, rows); }

// The surplus of one side as "row xcount" texts.
std::string surplusText(const RelationDifference::OnlyIn& only) {
    // Rows count from zero and name the first row a tuple has on its own side. The totals in
    // brackets are distinct tuples, then tuples with repeats, taken from fields of their own
    // rather than from what is shown: "0x2 1x1 (10/11)" would be two shown of ten. With nothing
    // shown the text is " (0/0)", leading space included, and the cases below spell it so.
    std::string text;
    for (const RelationDifference::Surplus& surplus : only.shown) {
        text += (text.empty() ? "" : " ") + std::to_string(surplus.row) + "x" + std::to_string(surplus.count);
    }
    return text + " (" + std::to_string(only.distinct) + "/" + std::to_string(only.tuples) + ")";
}

TEST(Comparison, EachOrderJudgesTheSameTuplesAsItDefinesThem) {
    // partingRow is checked for lists that differ, the two surplus texts for multisets and sets
    // that differ. What a case gives in the fields that do not apply to it, such as 0 or "", is
    // filler that no check reads.
    struct Case {
        const char* what;
        Rows expected;
        Rows actual;
        TupleOrder order;
        Kind kind;
        std::size_t partingRow;  // as lists
        std::string onlyExpected;
        std::string onlyActual;
    };
    const Rows ab = {{"x", "1"}, {"y", "2"}};
    const Rows ba = {{"y", "2"}, {"x", "1"}};
    // aab and abb have three rows each, so their length cannot part them. As lists they part at
    // row 1, (x, 1) against (y, 2). As multisets aab has one (x, 1) too many, first seen at row 0,
    // and abb one (y, 2) too many, first seen at row 1. As sets both are the same two tuples.
    const Rows aab = {{"x", "1"}, {"x", "1"}, {"y", "2"}};
    const Rows abb = {{"x", "1"}, {"y", "2"}, {"y", "2"}};
    // The values of each column agree, but they are paired otherwise.
    const Rows crossed = {{"x", "2"}, {"y", "1"}};
    // When one list is the start of the other, the parting row is the length of the shorter: ab
    // against abb gives 2, abb against its first row alone gives 1. Each surplus text names rows
    // of its own side, so in the case of sets (y, 2) is row 2 of aab while (z, 3) is row 0 of the
    // other side.
    const std::vector<Case> cases = {
        {"same tuples, same order", ab, ab, TupleOrder::List, Kind::Equal, 0, "", ""},
        {"another order, as lists", ab, ba, TupleOrder::List, Kind::Tuples, 0, "", ""},
        {"another order, as multisets", ab, ba, TupleOrder::Multiset, Kind::Equal, 0, "", ""},
        {"another order, as sets", ab, ba, TupleOrder::Set, Kind::Equal, 0, "", ""},
        {"other repeats, as lists", aab, abb, TupleOrder::List, Kind::Tuples, 1, "", ""},
        {"other repeats, as multisets", aab, abb, TupleOrder::Multiset, Kind::Tuples, 0, "0x1 (1/1)", "1x1 (1/1)"},
        {"other repeats, as sets", aab, abb, TupleOrder::Set, Kind::Equal, 0, "", ""},
        {"one more, as lists", ab, abb, TupleOrder::List, Kind::Count, 2, "", ""},
        {"one more, as multisets", ab, abb, TupleOrder::Multiset, Kind::Count, 0, " (0/0)", "1x1 (1/1)"},
        {"one more, as sets", ab, abb, TupleOrder::Set, Kind::Equal, 0, "", ""},
        {"fewer, as lists", abb, {{"x", "1"}}, TupleOrder::List, Kind::Count, 1, "", ""},
        {"values paired otherwise", ab, crossed, TupleOrder::Multiset, Kind::Tuples, 0, "0x1 1x1 (2/2)",
         "0x1 1x1 (2/2)"},
        {"a tuple only one side has, as sets",
         aab,
         {{"z", "3"}, {"x", "1"}},
         TupleOrder::Set,
         Kind::Tuples,
         0,
         "2x1 (1/1)",
         "0x1 (1/1)"},
        {"no tuples either side", {}, {}, TupleOrder::Multiset, Kind::Equal, 0, "", ""},
    };
    for (const Case& c : cases) {
        const Relation expected = pairs(c.expected);
        const Relation actual = pairs(c.actual);
        const RelationDifference difference = compareRelations(expected, actual, c.order);
        EXPECT_EQ(difference.kind, c.kind) << c.what;
        // The row counts are those of the input, repeats included, whatever the order: aab counts
        // 3 even as a set. They are checked for equal relations as well.
        EXPECT_EQ(difference.expectedRows, c.expected.size()) << c.what;
        EXPECT_EQ(difference.actualRows, c.actual.size()) << c.what;
        if (c.order == TupleOrder::List && c.kind != Kind::Equal) {
            EXPECT_EQ(difference.partingRow, c.partingRow) << c.what;
        }
        if (c.order != TupleOrder::List && c.kind != Kind::Equal) {
            EXPECT_EQ(surplusText(difference.onlyExpected), c.onlyExpected) << c.what;
            EXPECT_EQ(surplusText(difference.onlyActual), c.onlyActual) << c.what;
        }
    }
}

TEST(Comparison, AttributesAreComparedByNameAndTypeInOrder) {
    // None of these relations has a tuple, so the attributes are all that can part them.
    const Relation base("R", {column("id", {}, "INTEGER"), column("dish", {}, "VARCHAR(20)")});
    // VARCHAR with the declared length 20 shows as VARCHAR(20), as CREATE TABLE makes it.
    const Relation sameShown("R", {column("id", {}, "INTEGER"), Attribute("dish", "VARCHAR", true, 20)});
    const Relation otherLength("R", {column("id", {}, "INTEGER"), Attribute("dish", "VARCHAR", false, 12)});
    const Relation otherName("R", {column("id", {}, "INTEGER"), column("meal", {}, "VARCHAR(20)")});
    // The same two attributes the other way round: comparing tuples as multisets or sets lifts the
    // order of rows, not that of columns, so this must differ under all three orders.
    const Relation otherOrder("R", {column("dish", {}, "VARCHAR(20)"), column("id", {}, "INTEGER")});
    const Relation fewer("R", {column("id", {}, "INTEGER")});
    for (TupleOrder order : {TupleOrder::List, TupleOrder::Multiset, TupleOrder::Set}) {
        EXPECT_EQ(compareRelations(base, sameShown, order).kind, Kind::Equal);
        for (const Relation* other : {&otherLength, &otherName, &otherOrder, &fewer}) {
            EXPECT_EQ(compareRelations(base, *other, order).kind, Kind::Attributes);
        }
    }
}

// Many rows, shuffled: equal as multisets until one value changes, and then
// exactly that tuple is found on each side, however the hashes fall.
TEST(Comparison, ShuffledRowsAreFoundEqualAndOneChangeExactly) {
    Rows rows;
    // 7000 and 3 share no factor, so a pair would come again after 21000 rows at the earliest and
    // the 20000 rows are all different, though each value of a is there two or three times. A
    // tuple changed below therefore leaves exactly one surplus on each side, and a comparison that
    // looked at column a alone would not tell the rows apart.
    for (int i = 0; i < 20000; ++i) rows.push_back({std::to_string(i % 7000) + "v", std::to_string(i % 3)});
    Rows shuffled = rows;
    // The fixed seed gives the same order on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(compareRelations(pairs(rows), pairs(shuffled), TupleOrder::Multiset).kind, Kind::Equal);
    EXPECT_EQ(compareRelations(pairs(rows), pairs(shuffled), TupleOrder::Set).kind, Kind::Equal);
    // A copy, not a reference: the next line overwrites a value of this row, and the old tuple is
    // what must turn up on the expected side.
    const std::vector<std::string> changed = shuffled[123];
    shuffled[123][1] = "changed";
    const Relation expected = pairs(rows);
    const Relation actual = pairs(shuffled);
    const RelationDifference difference = compareRelations(expected, actual, TupleOrder::Multiset);
    ASSERT_EQ(difference.kind, Kind::Tuples);
    // ASSERT rather than EXPECT, since the next line reads shown[0], which an empty list does not
    // have.
    ASSERT_EQ(difference.onlyExpected.shown.size(), 1U);
    // Where the old tuple stood before the shuffle is not known here, so the reported row is
    // looked up in expected and its tuple compared. On the actual side the row is known to be 123.
    EXPECT_EQ(expected.getTuple(static_cast<int32_t>(difference.onlyExpected.shown[0].row)), changed);
    ASSERT_EQ(difference.onlyActual.shown.size(), 1U);
    EXPECT_EQ(difference.onlyActual.shown[0].row, 123U);
}

// As lists, the first parting row is found across blocks and columns: the
// earliest over all columns, not the first column's.
TEST(Comparison, TheFirstPartingRowIsTheEarliestOfAnyColumn) {
    Rows rows;
    for (int i = 0; i < 10000; ++i) rows.push_back({std::to_string(i), std::to_string(i % 5)});
    Rows other = rows;
    // Column a parts at row 9000 and column b at 7000, so a search that stopped at the first
    // column with a difference would answer 9000. The change at row 5000 further down then puts
    // the earliest difference in column a.
    other[9000][0] = "x";
    other[7000][1] = "x";
    EXPECT_EQ(compareRelations(pairs(rows), pairs(other), TupleOrder::List).partingRow, 7000U);
    other[5000][0] = "x";
    EXPECT_EQ(compareRelations(pairs(rows), pairs(other), TupleOrder::List).partingRow, 5000U);
    // Now 9999 rows stand against 10000. The kind turns to Count, yet the parting row stays at the
    // first differing tuple, 5000, and is not the shorter length, 9999.
    other.pop_back();
    const RelationDifference shorter = compareRelations(pairs(rows), pairs(other), TupleOrder::List);
    EXPECT_EQ(shorter.kind, Kind::Count);
    EXPECT_EQ(shorter.partingRow, 5000U);
}

// Sides of as many rows that share no tuple make the table grow past the
// room it starts with; every tuple is still found on its side.
TEST(Comparison, SidesThatShareNoTupleAreCountedWhole) {
    Rows expected;
    Rows actual;
    for (int i = 0; i < 3000; ++i) {
        // Column a agrees on both sides row by row; "e" against "a" in column b is what keeps
        // every tuple from having a partner.
        expected.push_back({std::to_string(i), "e"});
        actual.push_back({std::to_string(i), "a"});
    }
    // Repeats the first tuple of actual, which makes 3001 tuples of 3000 distinct ones and shows
    // as "0x2" below.
    actual.push_back({"0", "a"});
    for (TupleOrder order : {TupleOrder::Multiset, TupleOrder::Set}) {
        const RelationDifference difference = compareRelations(pairs(expected), pairs(actual), order);
        // As multisets 3001 tuples against 3000 are a difference in number. As sets the repeat
        // does not weigh, and the sides differ in their tuples. The surplus texts are the same in
        // both orders: even as sets the count tells how often the tuple stands on its side.
        EXPECT_EQ(difference.kind, order == TupleOrder::Set ? Kind::Tuples : Kind::Count);
        EXPECT_EQ(surplusText(difference.onlyExpected), "0x1 1x1 2x1 3x1 4x1 (3000/3000)");
        EXPECT_EQ(surplusText(difference.onlyActual), "0x2 1x1 2x1 3x1 4x1 (3000/3001)");
    }
}

TEST(Comparison, AtMostFiveTuplesAreShownInTheOrderOfTheirFirstRows) {
    Rows expected;
    // The values run down from 9e to 0e while the rows run up, so a listing sorted by value would
    // begin with row 9 and fail. The extra 9e repeats row 0, which gives ten distinct tuples,
    // eleven in all, and five shown.
    for (int i = 9; i >= 0; --i) expected.push_back({std::to_string(i) + "e", "1"});
    expected.push_back({"9e", "1"});
    const RelationDifference difference = compareRelations(pairs(expected), pairs({}), TupleOrder::Multiset);
    EXPECT_EQ(difference.kind, Kind::Count);
    EXPECT_EQ(surplusText(difference.onlyExpected), "0x2 1x1 2x1 3x1 4x1 (10/11)");
}

TEST(CompareReport, JsonStringsAreEscapedAndValidUtf8) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The length 5 is given because a string made from the bare literal would end before its NUL
    // byte. DEL is escaped too, though JSON itself would allow it.
    EXPECT_EQ(jsonString(std::string("\n\t\x1b\x7f\0", 5)), "\"\\u000a\\u0009\\u001b\\u007f\\u0000\"");
    // Well-formed sequences of two, three and four bytes pass through as they are.
    EXPECT_EQ(jsonString("\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80"), "\"\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80\"");
    // A lone continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
    EXPECT_EQ(
        jsonString("\x80|\xC3|\xC0\xAF|\xE0\x80\xAF|\xED\xA0\x80|\xF4\x90\x80\x80"),
        "\"\\\\x80|\\\\xc3|\\\\xc0\\\\xaf|\\\\xe0\\\\x80\\\\xaf|\\\\xed\\\\xa0\\\\x80|\\\\xf4\\\\x90\\\\x80\\\\x80\"");
}

TEST(CompareReport, NothingOfAComparedFileReachesTheLinesUnescaped) {
    // Table name, type, value and, further down, file name and the name of an unmatched relation
    // each carry a control byte, so every place where a report prints foreign text is tried. On a
    // terminal ESC ] 0 would set the window title and ESC [2J clear the screen.
    const Relation expected("R\x1b]0;x\x07", {column("v\x1b", {"a\x1b[2J", "b"})});
    // The same two values the other way round: equal as multisets, but as lists they part at row
    // 0, which the text report counts from one as "tuple 1".
    const Relation actual("R\x1b]0;x\x07", {column("v\x1b", {"b", "a\x1b[2J"})});
    CompareOutcome outcome;
    outcome.expected.file = "ref\x1b.txt";
    outcome.actual.file = "answer.txt";
    outcome.order = TupleOrder::List;
    // The entry takes the addresses of both relations, which therefore have to live until the
    // reports are written.
    outcome.entries.push_back(
        {expected.getTableName(), 1, &expected, &actual, compareRelations(expected, actual, TupleOrder::List)});
    outcome.onlyInActual.push_back("X\x01");
    const std::string text = rendered([&](OutputBlock& sink) { writeTextReport(outcome, sink); });
    EXPECT_EQ(text,
              "EXPECTED ref\\x1b.txt, ACTUAL answer.txt: tuples compared as lists, in order\n"
              "R\\x1b]0;x\\x07: tuples differ at tuple 1: EXPECTED (a\\x1b[2J), ACTUAL (b)\n"
              "only in ACTUAL: X\\x01\n"
              "0 of 1 relation equal\n");
    const std::string json = rendered([&](OutputBlock& sink) { writeJsonReport(outcome, sink); });
    EXPECT_EQ(json.find('\x1b'), std::string::npos) << json;
    EXPECT_NE(json.find("\"expected_tuple\": [\"a\\u001b[2J\"]"), std::string::npos) << json;
}

}  // namespace
}  // namespace dbms
