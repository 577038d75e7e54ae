// Union, difference and Cartesian product of DBEngine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "store/DBEngine.h"
#include "store/detail/RowSet.h"
#include "store/detail/SetRows.h"
#include "store/io/ResourceLimit.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::definitionsOf;
using testing::describe;
using testing::relation;

using Rows = std::vector<std::vector<std::string>>;

// A failed operation returns its first operand as it is, so the cases that expect this text expect
// a result named A, not TEMP.
const char* const kUnionFailure =
    "Failure to union: the relations are not union-compatible.\nreturning the first relation.\n";
const char* const kDiffFailure =
    "Failure to diff: the relations are not union-compatible.\nreturning the first relation.\n";

// Tests compare the two engines, or either one with a plain reference, so a result that depends on
// how the work is shared out shows up as a difference.
class Algebra : public CapturedOutput {
protected:
    void SetUp() override {
        engine.setWorkerThreads(1);
        threaded.setWorkerThreads(4, 1);
    }
    DBEngine engine;
    // Shares the work of every operation among threads, however small.
    DBEngine threaded;
};

// One pair of operands with what union and difference must each return, in the form describe()
// gives, and print. An empty output means that the operation must print nothing.
struct SetCase {
    const char* title;
    Relation first;
    Relation second;
    std::string unionResult;
    std::string unionOutput;
    std::string diffResult;
    std::string diffOutput;
};

// In "order of each operand", the union keeps b, a, c, a whole, its repeat included, then adds d
// and e: c and a are there already, and the second d repeats one just added. The difference drops
// c and both a's and leaves b. The failing cases differ in the order, the letter case or the
// number of the attributes' names.
std::vector<SetCase> setCases() {
    const std::vector<std::string> xy = {"x", "y"};
    return {
        {"with itself", relation("A", xy, {{"1", "2"}, {"3", "4"}}), relation("A", xy, {{"1", "2"}, {"3", "4"}}),
         "TEMP[x,y](1,2)(3,4)", "", "TEMP[x,y]", ""},
        {"duplicates and repeats", relation("A", xy, {{"1", "a"}, {"1", "a"}, {"2", "b"}}),
         relation("B", xy, {{"3", "c"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"1", "a"}}),
         "TEMP[x,y](1,a)(1,a)(2,b)(3,c)(4,d)", "", "TEMP[x,y]", ""},
        {"order of each operand", relation("A", {"x"}, {{"b"}, {"a"}, {"c"}, {"a"}}),
         relation("B", {"x"}, {{"d"}, {"c"}, {"a"}, {"e"}, {"d"}}), "TEMP[x](b)(a)(c)(a)(d)(e)", "", "TEMP[x](b)", ""},
        {"kept duplicates in the difference", relation("A", {"x"}, {{"1"}, {"2"}, {"1"}, {"3"}, {"2"}}),
         relation("B", {"x"}, {{"2"}, {"4"}}), "TEMP[x](1)(2)(1)(3)(2)(4)", "", "TEMP[x](1)(1)(3)", ""},
        {"values compared as exact text", relation("A", xy, {{"7", "a"}, {"ab", ""}, {"", "ab"}}),
         relation("B", xy, {{"07", "a"}, {"a", "b"}, {"ab", ""}, {"7", "a "}, {"", ""}}),
         "TEMP[x,y](7,a)(ab,)(,ab)(07,a)(a,b)(7,a )(,)", "", "TEMP[x,y](7,a)(,ab)", ""},
        {"empty first operand", relation("A", {"x"}), relation("B", {"x"}, {{"p"}, {"p"}, {"q"}, {"p"}}),
         "TEMP[x](p)(q)", "", "TEMP[x]", ""},
        {"empty second operand", relation("A", {"x"}, {{"p"}, {"p"}}), relation("B", {"x"}), "TEMP[x](p)(p)", "",
         "TEMP[x](p)(p)", ""},
        {"both without attributes", relation("A", {}), relation("B", {}), "TEMP[]", "", "TEMP[]", ""},
        {"names in another order", relation("A", xy, {{"1", "2"}}), relation("B", {"y", "x"}, {{"3", "4"}}),
         "A[x,y](1,2)", kUnionFailure, "A[x,y](1,2)", kDiffFailure},
        {"names in another letter case", relation("A", xy, {{"1", "2"}}), relation("B", {"x", "Y"}, {{"3", "4"}}),
         "A[x,y](1,2)", kUnionFailure, "A[x,y](1,2)", kDiffFailure},
        {"fewer attributes", relation("A", xy, {{"1", "2"}}), relation("B", {"x"}, {{"1"}}), "A[x,y](1,2)",
         kUnionFailure, "A[x,y](1,2)", kDiffFailure},
        {"first without attributes", relation("A", {}), relation("B", {"x"}, {{"1"}}), "A[]", kUnionFailure, "A[]",
         kDiffFailure},
        {"second without attributes", relation("A", {"x"}, {{"1"}}), relation("B", {}), "A[x](1)", kUnionFailure,
         "A[x](1)", kDiffFailure},
    };
}

TEST_F(Algebra, UnionAndDifferenceTable) {
    // The output is taken after each operation, so that what the union printed is not counted as
    // the difference's.
    for (const SetCase& c : setCases()) {
        EXPECT_EQ(describe(engine.setUnion(c.first, c.second)), c.unionResult) << c.title;
        EXPECT_EQ(takeOutput(), c.unionOutput) << c.title;
        EXPECT_EQ(describe(engine.setDiff(c.first, c.second)), c.diffResult) << c.title;
        EXPECT_EQ(takeOutput(), c.diffOutput) << c.title;
    }
}

// The operands agree in the names of their attributes only; types, lengths and keys differ. They
// must still be compatible, the row (1,Ribs) must still be found in both, and the result must
// carry the first operand's definitions.
TEST_F(Algebra, UnionAndDifferenceKeepTheFirstOperandsDefinitions) {
    Relation first("A", {Attribute("id", "INTEGER", true, 0), Attribute("dish", "VARCHAR", false, 12)});
    first.insertTuple({"1", "Ribs"});
    Relation second("B", {Attribute("id", "VARCHAR", false, 5), Attribute("dish", "CHAR", true, 3)});
    second.insertTuple({"2", "Soup"});
    second.insertTuple({"1", "Ribs"});

    Relation both = engine.setUnion(first, second);
    EXPECT_EQ(describe(both), "TEMP[id,dish](1,Ribs)(2,Soup)");
    EXPECT_EQ(definitionsOf(both), "id:INTEGER/0/key dish:VARCHAR/12");
    Relation rest = engine.setDiff(first, second);
    EXPECT_EQ(describe(rest), "TEMP[id,dish]");
    EXPECT_EQ(definitionsOf(rest), "id:INTEGER/0/key dish:VARCHAR/12");
    EXPECT_EQ(takeOutput(), "");
}

// The nested-scan definitions of union and difference, on plain rows.
Rows unionReference(const Rows& first, const Rows& second) {
    // Starts from a copy of the first, so its repeats stay, and searches the growing result rather
    // than the first alone, so a new row of the second is added once. First {p, p} and second {q,
    // q, p} give p, p, q.
    Rows result = first;
    for (const std::vector<std::string>& tuple : second) {
        bool found = false;
        for (std::size_t i = 0; i < result.size() && !found; ++i) found = result[i] == tuple;
        if (!found) result.push_back(tuple);
    }
    return result;
}

// Each row of the first is judged by itself, so its repeats stay or go together: {1, 2, 1} less
// {2} is {1, 1}.
Rows diffReference(const Rows& first, const Rows& second) {
    Rows result;
    for (const std::vector<std::string>& tuple : first) {
        bool found = false;
        for (std::size_t i = 0; i < second.size() && !found; ++i) found = second[i] == tuple;
        if (!found) result.push_back(tuple);
    }
    return result;
}

TEST_F(Algebra, UnionAndDifferenceAgreeWithNestedScansOnRandomRelations) {
    // A fixed seed makes every run draw the same relations, so the round number in a failure
    // message is enough to find the operands again.
    std::mt19937 random(20240611);
    auto pick = [&](uint32_t n) { return random() % n; };
    // Few short values, so that rows collide often, also across columns.
    const std::vector<std::string> values = {"", "a", "b", "ab"};
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> names;
        uint32_t columns = pick(4);
        // Rows draw on the first one to four of the values. With an alphabet of 1 every value is
        // empty, so all the rows of both operands are equal.
        uint32_t alphabet = 1 + pick(static_cast<uint32_t>(values.size()));
        for (uint32_t k = 0; k < columns; ++k) names.push_back(std::string("c").append(std::to_string(k)));
        auto randomRows = [&] {
            // A relation without attributes holds no tuples.
            Rows rows(columns == 0 ? 0 : pick(9));
            for (std::vector<std::string>& row : rows) {
                for (uint32_t k = 0; k < columns; ++k) row.push_back(values[pick(alphabet)]);
            }
            return rows;
        };
        Rows firstRows = randomRows();
        Rows secondRows = randomRows();
        Relation first = relation("F", names, firstRows);
        Relation second = relation("S", names, secondRows);

        // On the caller's thread and shared among threads alike.
        for (DBEngine* on : {&engine, &threaded}) {
            // Both engines get the same operands, and the expected relation is built from the
            // reference's rows and described in the same way, so the order of rows and the repeats
            // count, not only which rows are there.
            Relation both = on->setUnion(first, second);
            EXPECT_EQ(describe(both), describe(relation("TEMP", names, unionReference(firstRows, secondRows))))
                << "round " << round;
            Relation rest = on->setDiff(first, second);
            EXPECT_EQ(describe(rest), describe(relation("TEMP", names, diffReference(firstRows, secondRows))))
                << "round " << round;
            EXPECT_EQ(takeOutput(), "") << "round " << round;
        }
    }
}

// With many attributes one thread matches rows by their hash and compares
// the pairs column by column afterwards: the rows taken must be those that
// comparing each pair whole takes, on rows of 1 to 40 attributes of few
// values, where many of the second's rows copy one of the first's, some with
// one value changed, and each operand repeats some of its own rows.
TEST_F(Algebra, RowsComparedColumnByColumnAreTakenAsRowByRow) {
    std::mt19937 random(28);
    auto pick = [&](uint32_t n) { return random() % n; };
    // Turns the runs into pairs, which EXPECT_EQ can compare and print. The comparison is of runs,
    // not of the rows they cover, so each way must also split the rows into runs alike.
    auto runsOf = [](const std::vector<RowRun>& runs) {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const RowRun& run : runs) pairs.emplace_back(run.first, run.last);
        return pairs;
    };
    for (int round = 0; round < 300; ++round) {
        // At least one column, as pick(columns) below divides by the number of columns.
        const uint32_t columns = 1 + pick(40);
        std::vector<std::string> names;
        for (uint32_t k = 0; k < columns; ++k) names.push_back(std::string("c").append(std::to_string(k)));
        auto randomRow = [&] {
            std::vector<std::string> row;
            // Values are "", "a" or "aa", so with few columns random rows are often equal by
            // chance, and with many hardly ever: there the copies made below supply the matches.
            for (uint32_t k = 0; k < columns; ++k) row.push_back(std::string(pick(3), 'a'));
            return row;
        };
        Rows firstRows(pick(50));
        // The first row is always random, as there is none to copy yet; each later one has one
        // chance in eight of repeating it.
        for (std::size_t i = 0; i < firstRows.size(); ++i)
            firstRows[i] = i > 0 && pick(8) == 0 ? firstRows[0] : randomRow();
        Rows secondRows(pick(50));
        for (auto& row : secondRows) {
            // The test for an empty first operand must come first, since pick(0) would divide by
            // zero.
            row = firstRows.empty() || pick(2) == 0 ? randomRow() : firstRows[pick(firstRows.size())];
            // No row of the first has a "b" in it, so a copy changed here can no longer match any
            // of them. It differs from its model in one column, which comparing column by column
            // must not overlook.
            if (pick(4) == 0) row[pick(columns)] += "b";
        }
        const Relation first = relation("F", names, firstRows);
        const Relation second = relation("S", names, secondRows);
        for (const bool unite : {true, false}) {
            // Comparing row by row on one thread is the yardstick for the other ways, for union
            // (unite) and for difference.
            const auto plain = runsOf(setOperationRows(first, second, unite, 1, Equality::RowByRow));
            EXPECT_EQ(runsOf(setOperationRows(first, second, unite, 1, Equality::ColumnByColumn)), plain) << round;
            EXPECT_EQ(runsOf(setOperationRows(first, second, unite, 1, Equality::Either)), plain) << round;
            // Shared out among the parts of three threads, matched by hash or by values.
            for (const Equality equality : {Equality::RowByRow, Equality::Either}) {
                EXPECT_EQ(runsOf(setOperationRows(first, second, unite, 3, equality)), plain) << round;
            }
        }
        // The checks above only show that the ways agree with each other; an error common to all
        // of them is caught here, against the nested scans.
        EXPECT_EQ(describe(engine.setUnion(first, second)),
                  describe(relation("TEMP", names, unionReference(firstRows, secondRows))))
            << round;
        EXPECT_EQ(describe(engine.setDiff(first, second)),
                  describe(relation("TEMP", names, diffReference(firstRows, secondRows))))
            << round;
    }
}

// Hashing a few columns together, a row at a time, must give every row the
// hash that hashing one column at a time gives: for 0 to 8 attributes (every
// remainder of the columns taken together), over groups of 256 values where
// a long value (which makes its column keep full ends there) falls in some
// columns only, and for every span of rows across both operands' ends.
TEST_F(Algebra, RowsHashedColumnsTogetherHashAsOneColumnAtATime) {
    std::mt19937 random(2803);
    for (std::size_t columns = 0; columns <= 8; ++columns) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < columns; ++k) names.push_back(std::string("c").append(std::to_string(k)));
        auto rows = [&](std::size_t count) {
            Rows made(count);
            for (auto& row : made) {
                for (std::size_t k = 0; k < columns; ++k) {
                    // About one value in 97 has 300 to 349 characters, the others at most 20. A
                    // group of 256 values in a column so holds two or three long ones on average,
                    // and roughly one group in fourteen holds none, which gives rows whose columns
                    // are of both sorts.
                    const bool longValue = random() % 97 == 0;
                    row.push_back(std::string(longValue ? 300 + random() % 50 : random() % 21,
                                              static_cast<char>('a' + random() % 3)));
                }
            }
            return made;
        };
        const Relation left = relation("L", names, rows(700));
        const Relation right = relation("R", names, rows(300));
        // The rows of both operands are numbered in one sequence: 0 to 699 are the left's and 700
        // to 999 the right's.
        const std::size_t total = 1000;
        // The spans take both operands, each one alone, a step over the end of the first group of
        // 256 (255 to 257), a part of each, the last row of the left with the first of the right
        // (699 to 701), and no row at all (513 to 513).
        for (const auto& [first, last] : {std::pair<std::size_t, std::size_t>{0, total},
                                          {0, 700},
                                          {700, total},
                                          {255, 257},
                                          {100, 900},
                                          {699, 701},
                                          {513, 513}}) {
            // Both vectors have room for all rows and start as zeros, and they are compared whole,
            // so a hash that only one of the walks writes outside the span is noticed too.
            std::vector<uint64_t> together(total, 0);
            std::vector<uint64_t> plain(total, 0);
            RowSet::hashRows(left, right, together, first, last, RowSet::ColumnWalk::Together);
            RowSet::hashRows(left, right, plain, first, last, RowSet::ColumnWalk::OneAtATime);
            EXPECT_EQ(together, plain) << columns << " columns, rows " << first << " to " << last;
        }
    }
}

// Union and difference of rows in common, in every arrangement that their
// lookups meet: each way of comparing matched rows must take what comparing
// each pair whole takes, and the results must be the nested scans'.
TEST_F(Algebra, RowsInCommonAreTakenAlikeEveryWay) {
    // The second operand holds the same rows as the first when allShared is set, and otherwise
    // only half of them; shuffled puts each operand in a random order of its own.
    struct Shape {
        const char* title;
        std::size_t columns;
        std::size_t rows;
        bool shuffled;
        bool allShared;
    };
    const Shape shapes[] = {
        {"half shared, in order", 3, 600, false, false},   {"half shared, shuffled", 3, 600, true, false},
        {"all shared, shuffled", 3, 600, true, true},      {"wide, half shared, shuffled", 120, 80, true, false},
        {"one attribute, all shared", 1, 500, true, true},
    };
    std::mt19937 random(2804);
    for (const Shape& shape : shapes) {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < shape.columns; ++k) names.push_back(std::string("c").append(std::to_string(k)));
        // A row depends on n alone, so equal numbers give equal rows in both operands, and the
        // first value, n itself, keeps different numbers apart. The other values have 4 to 20
        // characters: for n 1 and k 1 the length is 4 + 8 % 17 = 12 and the letter is c.
        auto tuple = [&](std::size_t n) {
            std::vector<std::string> row;
            for (std::size_t k = 0; k < shape.columns; ++k)
                row.push_back(k == 0 ? std::to_string(n) : std::string(4 + (n * 7 + k) % 17, 'a' + (n + k) % 26));
            return row;
        };
        Rows firstRows;
        Rows secondRows;
        // With 600 rows half shared, the first holds the rows numbered 0 to 599 and the second 300
        // to 899, so 300 are in common.
        const std::size_t offset = shape.allShared ? 0 : shape.rows / 2;
        for (std::size_t i = 0; i < shape.rows; ++i) {
            firstRows.push_back(tuple(i));
            secondRows.push_back(tuple(i + offset));
        }
        if (shape.shuffled) {
            std::shuffle(firstRows.begin(), firstRows.end(), random);
            std::shuffle(secondRows.begin(), secondRows.end(), random);
        }
        // A repeat within each operand, and a row of the second that differs
        // from one of the first in its last value only.
        firstRows.push_back(firstRows[shape.rows / 3]);
        secondRows.push_back(secondRows[shape.rows / 4]);
        // Only the last value tells this row from its model. With one attribute that value is the
        // number itself, and the added z still keeps it apart from every row of the first.
        secondRows.push_back(firstRows[1]);
        secondRows.back().back() += "z";
        const Relation first = relation("F", names, firstRows);
        const Relation second = relation("S", names, secondRows);
        for (const bool unite : {true, false}) {
            const auto plain = setOperationRows(first, second, unite, 1, Equality::RowByRow);
            for (const Equality equality : {Equality::ColumnByColumn, Equality::Either}) {
                const auto runs = setOperationRows(first, second, unite, 1, equality);
                // Must stop the test when it fails, as the loop below reads plain at the indexes
                // of runs.
                ASSERT_EQ(runs.size(), plain.size()) << shape.title;
                for (std::size_t r = 0; r < runs.size(); ++r) {
                    EXPECT_EQ(runs[r].first, plain[r].first) << shape.title;
                    EXPECT_EQ(runs[r].last, plain[r].last) << shape.title;
                }
            }
        }
        EXPECT_EQ(describe(engine.setUnion(first, second)),
                  describe(relation("TEMP", names, unionReference(firstRows, secondRows))))
            << shape.title;
        EXPECT_EQ(describe(engine.setDiff(first, second)),
                  describe(relation("TEMP", names, diffReference(firstRows, secondRows))))
            << shape.title;
    }
}

// The pairs that rows matched by their hash make are compared value by
// value, whether the values are found where they lie (few matches) or placed
// by a pass over each column first (many): a pair that differs in any one
// value, by a byte at either end or by length, of any length on either side
// of 8, 16 and 32 bytes, or of 256 (where a column keeps full ends), must be
// told apart, in either operand and whichever side is the set's.
TEST_F(Algebra, MatchedRowsDifferingInOneValueAreToldApart) {
    std::mt19937 random(2805);
    const std::size_t lengths[] = {0, 1, 3, 7, 8, 9, 16, 17, 31, 32, 33, 255, 300};
    // The text is made of the letters a to d only, so that putting a z in it, as the changes below
    // do, is sure to make it different.
    auto text = [&](std::size_t n) {
        std::string made(n, 'a');
        for (char& c : made) c = static_cast<char>('a' + random() % 4);
        return made;
    };
    const std::vector<std::string> names = {"x", "y", "z", "w"};
    Rows firstRows;
    // The 13 lengths of the first column meet the 13 of the second in all 169 pairs within the
    // first 169 rows. The third column has 0 to 4 characters and the fourth always 2.
    for (std::size_t i = 0; i < 400; ++i)
        firstRows.push_back({text(lengths[i % 13]), text(lengths[(i / 13) % 13]), text(i % 5), text(2)});
    const Rows secondRows = firstRows;
    const Relation first = relation("F", names, firstRows);
    const auto count = static_cast<uint32_t>(firstRows.size());
    for (const std::size_t matched : {std::size_t{3}, std::size_t{400}}) {
        // Every row of the second matched to its copy in the first, then to
        // the first's row in the other direction too.
        std::vector<RowMatch> matches;
        // The second's rows are numbered on from the first's 400, so row 5 is paired with its copy
        // as 5 and 405.
        for (uint32_t r = 0; r < matched; ++r) matches.push_back(RowMatch{r, count + r});
        const Relation same = relation("S", names, secondRows);
        // The unchanged copy must compare equal; without this check, a function that always said
        // no would pass all the rest.
        EXPECT_TRUE(matchedRowsEqual(first, same, matches)) << matched;
        for (int change = 0; change < 40; ++change) {
            // A fresh copy for each change, so that exactly one value differs from the first
            // operand.
            Rows changed = secondRows;
            // The row is drawn from the matched ones: with 3 matches, a change in row 10 would be
            // in no pair and the comparison would rightly find nothing.
            const auto row = static_cast<std::size_t>(random() % matched);
            std::string& value = changed[row][random() % names.size()];
            // Lengthens the value by one, or changes its first or last byte; an empty value has no
            // byte to change and becomes "z".
            switch (random() % 3) {
                case 0:
                    value.push_back('a');
                    break;
                case 1:
                    if (!value.empty())
                        value.front() = 'z';
                    else
                        value = "z";
                    break;
                default:
                    if (!value.empty())
                        value.back() = 'z';
                    else
                        value = "z";
                    break;
            }
            const Relation second = relation("S", names, changed);
            EXPECT_FALSE(matchedRowsEqual(first, second, matches)) << matched << " matches, row " << row;
            // The same pairs with their sides exchanged, so that 5 and 405 become 405 and 5 and
            // the changed operand stands on the set's side.
            std::vector<RowMatch> turned;
            for (const RowMatch& match : matches) turned.push_back(RowMatch{match.row, match.inSet});
            EXPECT_FALSE(matchedRowsEqual(first, second, turned)) << matched << " matches turned, row " << row;
        }
    }
}

TEST_F(Algebra, UnionOfManyRowsKeepsTheNestedScanOrder) {
    // Large enough for the hash set to rehash several times.
    Rows firstRows;
    Rows secondRows;
    // The first's 3000 rows are all different, as i, i + 1000 and i + 2000 share n but not m. As
    // 37 has no factor in common with 1500, the second runs through 1500 different rows, each
    // twice. Of these, the 1000 with n below 1000 are in the first, so the union has 3500 rows and
    // the difference 2000.
    for (int i = 0; i < 3000; ++i) {
        firstRows.push_back({std::to_string(i % 1000), std::to_string(i % 7)});
        secondRows.push_back({std::to_string((i * 37) % 1500), std::to_string((i * 37) % 1500 % 7)});
    }
    Relation first = relation("F", {"n", "m"}, firstRows);
    Relation second = relation("S", {"n", "m"}, secondRows);
    for (DBEngine* on : {&engine, &threaded}) {
        EXPECT_EQ(describe(on->setUnion(first, second)),
                  describe(relation("TEMP", {"n", "m"}, unionReference(firstRows, secondRows))));
        EXPECT_EQ(describe(on->setDiff(first, second)),
                  describe(relation("TEMP", {"n", "m"}, diffReference(firstRows, secondRows))));
    }
}

// Rows shared out among threads by their hash must come out as the caller's
// thread alone gives them: values of every length (some past 16 bytes, some
// long enough that their ends are kept in full), duplicates within each
// operand, and operands far apart in size.
TEST_F(Algebra, ThreadsGiveTheSameResultsAsOneThread) {
    std::mt19937 random(20261225);
    // The argument limits which kinds are drawn: value(2) gives numbers below 50 and runs of 17 to
    // 46 letters, while value(4) adds runs of 2000 and of 5. There are few different values of
    // each kind but the second, so rows repeat.
    auto value = [&](uint32_t kinds) {
        uint32_t kind = random() % kinds;
        if (kind == 0) return std::to_string(random() % 50);
        if (kind == 1) return std::string(17 + random() % 30, static_cast<char>('a' + random() % 3));
        return std::string(kind == 2 ? 2000 : 5, static_cast<char>('a' + random() % 2));
    };
    // Besides two operands of like size, a single row against 4000, and 5000 against none, where
    // some threads may find nothing to do.
    for (const auto& [firstCount, secondCount] : {std::pair{3000, 2500}, std::pair{1, 4000}, std::pair{5000, 0}}) {
        Rows firstRows(static_cast<std::size_t>(firstCount));
        Rows secondRows(static_cast<std::size_t>(secondCount));
        for (Rows* rows : {&firstRows, &secondRows}) {
            for (auto& row : *rows) row = {value(2), value(4)};
        }
        Relation first = relation("F", {"a", "b"}, firstRows);
        Relation second = relation("S", {"a", "b"}, secondRows);
        for (std::size_t threads : {2, 3, 8}) {
            DBEngine shared;
            shared.setWorkerThreads(threads, 1);
            EXPECT_EQ(describe(shared.setUnion(first, second)), describe(engine.setUnion(first, second)));
            EXPECT_EQ(describe(shared.setDiff(first, second)), describe(engine.setDiff(first, second)));
            // The difference is taken the other way round as well, so that each uneven pair is
            // tried with the small operand on either side.
            EXPECT_EQ(describe(shared.setDiff(second, first)), describe(engine.setDiff(second, first)));
            // A short value, a long one and an empty one. Paired with 5000 rows, they make a
            // column of 5000 x 3001 characters, whose parts are of very uneven size for the
            // threads.
            Relation few = relation("G", {"c"}, {{"x"}, {std::string(3000, 'y')}, {""}});
            EXPECT_EQ(describe(shared.crossProduct(first, few)), describe(engine.crossProduct(first, few)));
            EXPECT_EQ(describe(shared.crossProduct(few, second)), describe(engine.crossProduct(few, second)));
        }
    }
}

TEST_F(Algebra, ProductAgreesWithPairingEveryTupleOnValuesOfEveryLength) {
    // Values of 0, 1 and several characters, so that runs of copies of each are built.
    const std::vector<std::string> values = {"", "a", "bcdefgh", "x", ""};
    Rows firstRows;
    Rows secondRows;
    for (std::size_t i = 0; i < 7; ++i) firstRows.push_back({values[i % 5], values[(i + 2) % 5]});
    // Steps of three through five values reach each of them once, in the order 0, 3, 1, 4, 2, so
    // both empty strings take part and do not stand side by side.
    for (std::size_t i = 0; i < 5; ++i) secondRows.push_back({values[(i * 3) % 5]});
    Rows pairs;
    // The first operand is the outer loop: all the pairs of its first row come before those of its
    // second, 7 x 5 = 35 in all.
    for (const auto& f : firstRows) {
        for (const auto& s : secondRows) pairs.push_back({f[0], f[1], s[0]});
    }
    Relation product = engine.crossProduct(relation("F", {"a", "b"}, firstRows), relation("S", {"c"}, secondRows));
    EXPECT_EQ(describe(product), describe(relation("TEMP", {"a", "b", "c"}, pairs)));
}

TEST_F(Algebra, ResultsPastTheProgramsLimitsFailAsResourceLimitsBeforeAnythingIsBuilt) {
    // 50,000 x 50,000 tuples is more than a relation may hold.
    Rows rows(50000, std::vector<std::string>{"v"});
    Relation big = relation("B", {"x"}, rows);
    EXPECT_THROW(engine.crossProduct(big, big), ResourceLimit);
    // Three billion copies of two characters would pass the 4 GiB of a column.
    Attribute attribute("a", "VARCHAR", false);
    // Two characters 3,000,000,000 times are 6,000,000,000 bytes, against the 4,294,967,296 of 4
    // GiB.
    EXPECT_THROW(attribute.appendRepeated("xy", 3'000'000'000), ResourceLimit);
    // The refused call must leave the attribute as it was, without any of the copies.
    EXPECT_EQ(attribute.getSize(), 0);
}

TEST_F(Algebra, ProductPairsEveryTupleLeftMajorWithTheAttributesOfBoth) {
    Relation food = relation("Food", {"Breakfast", "Lunch", "Dinner"},
                             {{"Pancakes", "Pizza", "Steak"}, {"Waffles", "Salad", "Ribs"}, {"Toast", "Soup", "Fish"}});
    Relation more = relation("MoarFood", {"Dessert", "Snack"}, {{"Sundae", "Chips"}, {"Bar", "Hummus"}});
    EXPECT_EQ(describe(engine.crossProduct(food, more)),
              "TEMP[Breakfast,Lunch,Dinner,Dessert,Snack]"
              "(Pancakes,Pizza,Steak,Sundae,Chips)(Pancakes,Pizza,Steak,Bar,Hummus)"
              "(Waffles,Salad,Ribs,Sundae,Chips)(Waffles,Salad,Ribs,Bar,Hummus)"
              "(Toast,Soup,Fish,Sundae,Chips)(Toast,Soup,Fish,Bar,Hummus)");
    // Exchanging the operands changes the order of the attributes and of the rows, not only one of
    // them.
    EXPECT_EQ(describe(engine.crossProduct(more, food)),
              "TEMP[Dessert,Snack,Breakfast,Lunch,Dinner]"
              "(Sundae,Chips,Pancakes,Pizza,Steak)(Sundae,Chips,Waffles,Salad,Ribs)(Sundae,Chips,Toast,Soup,Fish)"
              "(Bar,Hummus,Pancakes,Pizza,Steak)(Bar,Hummus,Waffles,Salad,Ribs)(Bar,Hummus,Toast,Soup,Fish)");
    // The operand must come out of both products unchanged, under its own name and with its own
    // rows.
    EXPECT_EQ(describe(food),
              "Food[Breakfast,Lunch,Dinner](Pancakes,Pizza,Steak)(Waffles,Salad,Ribs)(Toast,Soup,Fish)");
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(Algebra, ProductShapesTable) {
    // An operand without attributes holds no tuples, so it acts as an empty one: (1,2) finds
    // nothing to pair with, and the result keeps the attributes a and b but no row. In a product
    // with itself, the names a and b each appear twice, as nothing renames them.
    struct Case {
        const char* title;
        Relation first;
        Relation second;
        std::string result;
    };
    const Case cases[] = {
        {"one attribute, three tuples", relation("A", {"a"}, {{"1"}, {"2"}}),
         relation("B", {"b"}, {{"x"}, {"y"}, {"z"}}), "TEMP[a,b](1,x)(1,y)(1,z)(2,x)(2,y)(2,z)"},
        {"four attributes, one tuple", relation("A", {"a"}, {{"1"}, {"2"}}),
         relation("B", {"p", "q", "r", "s"}, {{"5", "6", "7", "8"}}), "TEMP[a,p,q,r,s](1,5,6,7,8)(2,5,6,7,8)"},
        {"second without tuples", relation("A", {"a"}, {{"1"}}), relation("B", {"b", "c"}), "TEMP[a,b,c]"},
        {"first without tuples", relation("A", {"a"}), relation("B", {"b"}, {{"1"}}), "TEMP[a,b]"},
        {"second without attributes", relation("A", {"a", "b"}, {{"1", "2"}}), relation("B", {}), "TEMP[a,b]"},
        {"first without attributes", relation("A", {}), relation("B", {"b"}, {{"1"}}), "TEMP[b]"},
        {"both without attributes", relation("A", {}), relation("B", {}), "TEMP[]"},
        {"duplicate tuples repeat", relation("A", {"a"}, {{"1"}, {"1"}}), relation("B", {"b"}, {{"x"}, {"x"}}),
         "TEMP[a,b](1,x)(1,x)(1,x)(1,x)"},
        {"with itself", relation("A", {"a", "b"}, {{"1", "2"}, {"3", "4"}}),
         relation("A", {"a", "b"}, {{"1", "2"}, {"3", "4"}}), "TEMP[a,b,a,b](1,2,1,2)(1,2,3,4)(3,4,1,2)(3,4,3,4)"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(engine.crossProduct(c.first, c.second)), c.result) << c.title;
    EXPECT_EQ(takeOutput(), "");
}

// Both operands have an attribute named id, and the result must keep the two apart, each with its
// own type, length and key mark, in the order of the operands.
TEST_F(Algebra, ProductKeepsEveryDefinitionAndCountsRowsByEachFirstAttribute) {
    Relation first("A", {Attribute("id", "INTEGER", true, 0), Attribute("dish", "VARCHAR", false, 12)});
    first.insertTuple({"1", "Ribs"});
    first.insertTuple({"2", "Soup"});
    Relation second("B", {Attribute("id", "VARCHAR(20)", false), Attribute("n", "CHAR", true, 3)});
    second.insertTuple({"x", "y"});
    Relation product = engine.crossProduct(first, second);
    // The third definition shows a length of 20 although none was passed: it comes from the type's
    // text, VARCHAR(20).
    EXPECT_EQ(definitionsOf(product), "id:INTEGER/0/key dish:VARCHAR/12 id:VARCHAR(20)/20 n:CHAR/3/key");
    // The size of the relation is its number of attributes, 2 + 2, while the size of an attribute
    // is its number of rows, 2 x 1. Checking each attribute shows that all the columns were filled
    // to the same height.
    EXPECT_EQ(product.getSize(), 4);
    EXPECT_EQ(describe(product), "TEMP[id,dish,id,n](1,Ribs,x,y)(2,Soup,x,y)");
    for (const Attribute& attribute : product.getAttributes()) EXPECT_EQ(attribute.getSize(), 2);
}

}  // namespace
}  // namespace dbms
