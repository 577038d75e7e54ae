/*
 * Checks Relation as a table held by columns: each Attribute has a name, a type and its cells, and
 * row n is made of the nth cell of each attribute. Most tests start from the two-by-two meals(),
 * make a change, and compare the text of describe or rowsOf together with the captured output. Bad
 * input is answered in one of two ways, a message on standard output or std::out_of_range, and the
 * tests fix which operation uses which. In either case the relation must be left as it was.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "store/Relation.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::describe;
using testing::namesOf;
using testing::relation;
using testing::rowsOf;
using testing::valuesOf;

// Of these four messages just the out-of-bounds one ends its line; the comparisons are exact, so
// the difference matters.
const char* const kSizeMismatch = "Failure to insert: the sizes do not match.";
const char* const kAttributesMismatch = "Failure to insert: the attributes do not match.";
const char* const kOutOfBounds = "Failure to delete: the requested index is out of bounds.\n";
const char* const kNoAttribute = "Failure to return: the requested attribute does not exist.";

// Meals: Breakfast (VARCHAR(20)) Pancakes, Waffles; Count (INTEGER) 2, 3.
Relation meals() {
    // A new relation is built on each call, so a test may change its own freely.
    return Relation("Meals", {column("Breakfast", {"Pancakes", "Waffles"}, "VARCHAR(20)"),
                              column("Count", {"2", "3"}, "INTEGER")});
}

TEST(RelationConstruction, NameOnlyGivesNoAttributesAndNoRows) {
    Relation empty("Meals");
    EXPECT_EQ(empty.getTableName(), "Meals");
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(empty.getRowCount(), 0);
    EXPECT_TRUE(empty.getAttributes().empty());
    EXPECT_TRUE(empty.getAttributeNames().empty());
}

TEST(RelationConstruction, AttributesKeepTheirOrderAndValuesAndAppendedOnesComeLast) {
    Relation food = relation("Food", {"Breakfast", "Lunch", "Dinner"}, {{"Pancakes", "Pizza", "Ribs"}});
    EXPECT_EQ(food.getSize(), 3);
    // New attributes bring their own cells. The relation has one row, so each brings one value and
    // the columns stay equally long.
    food.insertAttributes({column("Dessert", {"Sundae"}), column("Snack", {"Chips"})});
    EXPECT_EQ(food.getSize(), 5);
    EXPECT_EQ(describe(food), "Food[Breakfast,Lunch,Dinner,Dessert,Snack](Pancakes,Pizza,Ribs,Sundae,Chips)");
    // An empty list is accepted and adds nothing.
    food.insertAttributes({});
    EXPECT_EQ(food.getSize(), 5);
}

TEST(RelationConstruction, SetTableNameChangesOnlyTheName) {
    Relation food = meals();
    food.setTableName("Food Projection");
    EXPECT_EQ(describe(food), "Food Projection[Breakfast,Count](Pancakes,2)(Waffles,3)");
}

class RelationDisplay : public CapturedOutput {};

// Each attribute has a short ruler above and below it, so two short rulers meet between
// neighbours. The empty line separates the name and type from the values.
TEST_F(RelationDisplay, FramesEveryAttributeBlockBetweenTwoLongRulers) {
    meals().display();
    EXPECT_EQ(takeOutput(),
              "--------------------------\n"
              "Meals\n"
              "-------------\n"
              "Breakfast\n"
              "VARCHAR(20)\n"
              "\n"
              "Pancakes\n"
              "Waffles\n"
              "-------------\n"
              "-------------\n"
              "Count\n"
              "INTEGER\n"
              "\n"
              "2\n"
              "3\n"
              "-------------\n"
              "--------------------------\n");
}

// The short rulers belong to the attributes, so with none of them they're absent too.
TEST_F(RelationDisplay, WithoutAttributesWritesOnlyTheFrameAndTheName) {
    Relation("T").display();
    EXPECT_EQ(takeOutput(), "--------------------------\nT\n--------------------------\n");
}

class RelationTuples : public CapturedOutput {};

TEST_F(RelationTuples, GetTupleReadsOneRowAcrossTheAttributes) {
    Relation food = meals();
    EXPECT_EQ(testing::join(food.getTuple(0)), "Pancakes,2");
    EXPECT_EQ(testing::join(food.getTuple(1)), "Waffles,3");
}

// Reading is strict: a bad index throws and writes nothing, whereas removeTuple answers a bad row
// with a message.
TEST_F(RelationTuples, IndexesOutsideTheRelationThrow) {
    Relation food = meals();
    // There are two rows and two attributes, so 2 is the first index past the end for getTuple and
    // for operator[]. The casts to void discard results that aren't needed.
    EXPECT_THROW((void)food.getTuple(2), std::out_of_range);
    EXPECT_THROW((void)food.getTuple(-1), std::out_of_range);
    EXPECT_THROW((void)food[2], std::out_of_range);
    EXPECT_THROW((void)food[-1], std::out_of_range);
    EXPECT_EQ(food[1].getName(), "Count");
    // Without attributes there is no row 0 either.
    EXPECT_THROW((void)Relation("T").getTuple(0), std::out_of_range);
    EXPECT_THROW((void)Relation("T")[0], std::out_of_range);
    EXPECT_EQ(takeOutput(), "");
}

// One call of insertTuple on meals(): the values given, the exact output expected, and the rows
// held afterwards.
struct InsertTupleCase {
    std::vector<std::string> tuple;
    std::string output;
    std::string rows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InsertTupleCase; it makes a failing case print as the call it stands for.
void PrintTo(const InsertTupleCase& c, std::ostream* os) { *os << "insertTuple(" << testing::join(c.tuple) << ")"; }

class RelationInsertTuple : public CapturedOutput, public ::testing::WithParamInterface<InsertTupleCase> {};

TEST_P(RelationInsertTuple, AppendsOnlyATupleOfExactlyOneValuePerAttribute) {
    Relation food = meals();
    food.insertTuple(GetParam().tuple);
    EXPECT_EQ(takeOutput(), GetParam().output);
    EXPECT_EQ(rowsOf(food), GetParam().rows);
    // A refused tuple must not be stored in part: were "Biscuits" added to Breakfast before the
    // count was checked, the columns would be 3 and 2 long.
    EXPECT_EQ(food[0].getSize(), food[1].getSize());
}

// meals() has two attributes, so tuples of one, three and no values are refused. Two empty strings
// are accepted, since the number of values counts and not their content.
INSTANTIATE_TEST_SUITE_P(
    ValueCounts, RelationInsertTuple,
    ::testing::Values(InsertTupleCase{{"Biscuits", "4"}, "", "(Pancakes,2)(Waffles,3)(Biscuits,4)"},
                      InsertTupleCase{{"", ""}, "", "(Pancakes,2)(Waffles,3)(,)"},
                      InsertTupleCase{{"Biscuits"}, kSizeMismatch, "(Pancakes,2)(Waffles,3)"},
                      InsertTupleCase{{"Biscuits", "4", "x"}, kSizeMismatch, "(Pancakes,2)(Waffles,3)"},
                      InsertTupleCase{{}, kSizeMismatch, "(Pancakes,2)(Waffles,3)"}));

TEST_F(RelationTuples, InsertTupleFailureMessagesHaveNoLineEnd) {
    Relation food = meals();
    food.insertTuple({"a"});
    food.insertTuple({"a", "b", "c"});
    EXPECT_EQ(takeOutput(), std::string(kSizeMismatch) + kSizeMismatch);
}

// The empty tuple matches zero attributes and is accepted silently, but with no column to hold a
// cell it leaves the row count at 0.
TEST_F(RelationTuples, WithoutAttributesOnlyTheEmptyTupleFits) {
    Relation empty("T");
    empty.insertTuple({});
    EXPECT_EQ(takeOutput(), "");
    empty.insertTuple({"x"});
    EXPECT_EQ(takeOutput(), kSizeMismatch);
    EXPECT_EQ(empty.getRowCount(), 0);
}

// The output names each removed cell and its row, one line per attribute, in attribute order: row
// 0 gives "Pancakes 0" and then "2 0".
TEST_F(RelationTuples, RemoveTupleWritesOneLinePerAttributeAndShiftsLaterRows) {
    Relation food = meals();
    food.insertTuple({"Biscuits", "4"});
    food.removeTuple(0);
    EXPECT_EQ(takeOutput(), "Pancakes 0\n2 0\n");
    EXPECT_EQ(rowsOf(food), "(Waffles,3)(Biscuits,4)");
    // Row 1 is now Biscuits, which was row 2 before the first removal. Code that removes several
    // rows must allow for this shift.
    food.removeTuple(1);
    EXPECT_EQ(takeOutput(), "Biscuits 1\n4 1\n");
    EXPECT_EQ(rowsOf(food), "(Waffles,3)");
}

// One row is removed first so that the two counts differ, 1 row against 2 attributes. A check
// against the attribute count would let row 1 through.
TEST_F(RelationTuples, RemoveTupleRefusesRowsBeyondTheRowCountNotTheAttributeCount) {
    Relation food = meals();
    food.removeTuple(0);
    takeOutput();
    // One row left but two attributes: row 1 does not exist.
    for (int32_t row : {1, -1, 2}) {
        food.removeTuple(row);
        EXPECT_EQ(takeOutput(), kOutOfBounds) << row;
    }
    EXPECT_EQ(rowsOf(food), "(Waffles,3)");
    // Without attributes the row count is 0, so even row 0 is refused.
    Relation("T").removeTuple(0);
    EXPECT_EQ(takeOutput(), kOutOfBounds);
}

// The first argument is the attribute and the second the row. The output is the row on a line of
// its own, then the removed cell with its row.
TEST_F(RelationTuples, RemoveFromTupleChangesOneColumnOnly) {
    Relation food = meals();
    food.removeFromTuple(1, 0);
    EXPECT_EQ(takeOutput(), "0\n2 0\n");
    EXPECT_EQ(valuesOf(food[0]), "Pancakes,Waffles");
    EXPECT_EQ(valuesOf(food[1]), "3");
    // The columns are now 2 and 1 cells long, yet the row count stays 2. The remaining 3 has moved
    // up to row 0, beside Pancakes, so this call breaks the alignment that removeTuple keeps.
    EXPECT_EQ(food.getRowCount(), 2);
}

// There are two attributes, so 2 is the first index refused. A bad attribute is answered with the
// message, a bad row with an exception, as the next test shows.
TEST_F(RelationTuples, RemoveFromTupleRefusesAttributeIndexesOutsideTheRelation) {
    Relation food = meals();
    for (int32_t attribute : {5, 2, -1}) {
        food.removeFromTuple(attribute, 0);
        EXPECT_EQ(takeOutput(), kOutOfBounds) << attribute;
    }
    EXPECT_EQ(rowsOf(food), "(Pancakes,2)(Waffles,3)");
}

// The attribute is valid here and the row isn't. The throw must come before any output, so not
// even the line with the row number appears.
TEST_F(RelationTuples, RemoveFromTupleOfAMissingRowThrowsAndChangesNothing) {
    Relation food = meals();
    EXPECT_THROW(food.removeFromTuple(0, 2), std::out_of_range);
    EXPECT_THROW(food.removeFromTuple(0, -1), std::out_of_range);
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(rowsOf(food), "(Pancakes,2)(Waffles,3)");
}

class RelationInsertFromRelation : public CapturedOutput {};

TEST_F(RelationInsertFromRelation, AppendsTheOtherTuplesInOrderAfterTheExistingOnes) {
    Relation food = meals();
    // Same names, other types: only names are compared.
    Relation more("More",
                  {column("Breakfast", {"Biscuits", "Pancakes"}, "INTEGER"), column("Count", {"4", "2"}, "VARCHAR")});
    // Values are matched to columns by position once the names agree, and the target keeps its own
    // types. A tuple it already holds, Pancakes with 2, is added again: duplicates aren't
    // filtered.
    food.insertFromRelation(more);
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(describe(food), "Meals[Breakfast,Count](Pancakes,2)(Waffles,3)(Biscuits,4)(Pancakes,2)");
    EXPECT_EQ(food[0].getType(), "VARCHAR(20)");
}

// Source and target are one object here. Two rows must become four; a loop that kept reading up to
// the growing row count would never reach the end.
TEST_F(RelationInsertFromRelation, GivenACopyOfItselfHoldsEveryTupleTwice) {
    Relation food = meals();
    food.insertFromRelation(food);
    EXPECT_EQ(rowsOf(food), "(Pancakes,2)(Waffles,3)(Pancakes,2)(Waffles,3)");
}

// The number of attributes is compared first, then the names in order. The same names swapped, or
// one differing in case, count as a mismatch, and a refused relation adds no rows.
TEST_F(RelationInsertFromRelation, RefusesOtherAttributeCountsAndNameLists) {
    struct Case {
        Relation other;
        std::string message;
    };
    const Case cases[] = {
        {relation("X", {"Breakfast"}, {{"Biscuits"}}), kSizeMismatch},
        {relation("X", {"Breakfast", "Count", "Extra"}, {{"a", "b", "c"}}), kSizeMismatch},
        {relation("X", {}), kSizeMismatch},
        {relation("X", {"Count", "Breakfast"}, {{"4", "Biscuits"}}), kAttributesMismatch},
        {relation("X", {"breakfast", "Count"}, {{"Biscuits", "4"}}), kAttributesMismatch},
    };
    // A new target for each case keeps one case's rows from hiding a fault in the next.
    for (const Case& c : cases) {
        Relation food = meals();
        food.insertFromRelation(c.other);
        EXPECT_EQ(takeOutput(), c.message) << describe(c.other);
        EXPECT_EQ(rowsOf(food), "(Pancakes,2)(Waffles,3)") << describe(c.other);
    }
}

class RelationAttributeLookup : public CapturedOutput {};

// The result is a reference into the relation, so renaming through it is a real rename. Compare
// getAttributes, which gives copies.
TEST_F(RelationAttributeLookup, GivesTheStoredAttributeSoChangesReachTheRelation) {
    Relation food = meals();
    Attribute& count = food.getAttributeByName("Count");
    EXPECT_EQ(valuesOf(count), "2,3");
    count.setName("Amount");
    EXPECT_EQ(namesOf(food), "Breakfast,Amount");
    EXPECT_EQ(takeOutput(), "");
}

// A reference has to refer to something, so a failed lookup gives a blank attribute outside the
// relation. The caller learns of the failure from the output or from the empty name, not from an
// exception.
TEST_F(RelationAttributeLookup, MissingNameWritesItsMessageAndGivesADetachedBlankAttribute) {
    Relation food = meals();
    Attribute& missing = food.getAttributeByName("count");
    EXPECT_EQ(takeOutput(), kNoAttribute);
    EXPECT_EQ(missing.getName(), "");
    EXPECT_EQ(missing.getType(), "");
    EXPECT_EQ(missing.getSize(), 0);

    // These writes go to the blank attribute and are lost to the relation: food doesn't gain a
    // second Count.
    missing.setName("Count");
    missing.addCell("lost");
    EXPECT_EQ(describe(food), "Meals[Breakfast,Count](Pancakes,2)(Waffles,3)");

    // A later failed lookup does not see what was done to the earlier one.
    Attribute& again = food.getAttributeByName("Nothing");
    // The name "Count" and the cell "lost" set above must not show here, so each failed lookup has
    // to hand out a blank attribute.
    EXPECT_EQ(again.getName(), "");
    EXPECT_EQ(again.getSize(), 0);
    EXPECT_EQ(takeOutput(), kNoAttribute);
}

// The cells 1 and 3 tell the two X columns apart. Once the first is called A, the same call finds
// the remaining X in third place, so repeating a rename works through equal names from left to
// right.
TEST_F(RelationAttributeLookup, RenameAttributeReachesOnlyTheFirstOfTwoEqualNames) {
    Relation twice = relation("T", {"X", "Y", "X"}, {{"1", "2", "3"}});
    EXPECT_EQ(valuesOf(twice.getAttributeByName("X")), "1");
    twice.renameAttribute("X", "A");
    EXPECT_EQ(namesOf(twice), "A,Y,X");
    twice.renameAttribute("X", "B");
    EXPECT_EQ(namesOf(twice), "A,Y,B");
    EXPECT_EQ(rowsOf(twice), "(1,2,3)");
    EXPECT_EQ(takeOutput(), "");
}

// The message is the one a failed lookup writes. The name differs from Breakfast in case alone, so
// attribute names are compared exactly.
TEST_F(RelationAttributeLookup, RenameAttributeOfAMissingNameWritesTheMessageAndChangesNothing) {
    Relation food = meals();
    food.renameAttribute("breakfast", "Lunch");
    EXPECT_EQ(takeOutput(), kNoAttribute);
    EXPECT_EQ(describe(food), "Meals[Breakfast,Count](Pancakes,2)(Waffles,3)");
}

class RelationCopies : public CapturedOutput {};

// Independence is checked in both directions, first by changing the copy and then the source, with
// a row, a column name and the table name among the changes.
TEST_F(RelationCopies, CopiesAndTheirSourceChangeIndependently) {
    Relation source = meals();
    Relation copy = source;
    copy.insertTuple({"Biscuits", "4"});
    copy.removeTuple(0);
    copy.renameAttribute("Count", "Amount");
    copy.setTableName("Copy");
    EXPECT_EQ(describe(source), "Meals[Breakfast,Count](Pancakes,2)(Waffles,3)");

    // Removing Waffles leaves the source with one row, so the single cell of Extra keeps its
    // columns equally long.
    source.removeTuple(1);
    source.insertAttributes({column("Extra", {"e"})});
    EXPECT_EQ(describe(copy), "Copy[Breakfast,Amount](Waffles,3)(Biscuits,4)");

    Relation assigned("Other");
    // Assignment replaces everything, the name Other included, and later rows of copy must not
    // reach it.
    assigned = copy;
    copy.insertTuple({"Toast", "5"});
    EXPECT_EQ(describe(assigned), "Copy[Breakfast,Amount](Waffles,3)(Biscuits,4)");
}

// Neither route may reach the stored columns: not the vector's elements, nor an Attribute
// initialised from food[0], even when all its values are cleared. Changing a stored attribute goes
// through getAttributeByName.
TEST_F(RelationCopies, GetAttributesAndIndexingHandOutCopies) {
    Relation food = meals();
    std::vector<Attribute> attributes = food.getAttributes();
    attributes[0].setName("Changed");
    attributes[0].addCell("x");
    Attribute first = food[0];
    first.clearAllValues();
    EXPECT_EQ(describe(food), "Meals[Breakfast,Count](Pancakes,2)(Waffles,3)");
}

}  // namespace
}  // namespace dbms
