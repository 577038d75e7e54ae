/*
 * Checks a single Attribute through its public calls: construction, display, removal, indexing,
 * clearing, renaming, copying and moving. Results are compared as text, by two routes. What
 * display and removeCell write is captured by the fixture and fetched with takeOutput, which hands
 * over only what was written since the previous call. The stored state is flattened into strings
 * by definition and valuesOf, so one comparison covers the whole column.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "TestSupport.h"
#include "store/Attribute.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::valuesOf;

// name:type/length/key, size
std::string definition(const Attribute& a) {
    // The length is printed even when zero or negative, while the key mark appears only for a key,
    // so a change in any of the five properties shows up in one comparison.
    return a.getName() + ":" + a.getType() + "/" + std::to_string(a.getLength()) + (a.isKey() ? "/key" : "") +
           " size " + std::to_string(a.getSize());
}

TEST(AttributeConstruction, EachConstructorSetsItsDefaults) {
    EXPECT_EQ(definition(Attribute()), ":/0 size 0");
    // Without a length argument the length comes from the parentheses in the type, here 20, and
    // the type text keeps them.
    EXPECT_EQ(definition(Attribute("Breakfast", "VARCHAR(20)", true)), "Breakfast:VARCHAR(20)/20/key size 0");
    EXPECT_EQ(definition(Attribute("id", "INTEGER", false, 0)), "id:INTEGER/0 size 0");
    // A length passed explicitly is stored as given, even below zero.
    EXPECT_EQ(definition(Attribute("town", "VARCHAR", false, -3)), "town:VARCHAR/-3 size 0");
}

class AttributeDisplay : public CapturedOutput {};

struct TypeLineCase {
    std::string type;
    int32_t length;
    std::string typeLine;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the case when a test
// fails.
void PrintTo(const TypeLineCase& c, std::ostream* os) { *os << c.type << " length " << c.length; }

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the one from CapturedOutput.
class AttributeTypeLine : public CapturedOutput, public ::testing::WithParamInterface<TypeLineCase> {};

// Only the exact type text "VARCHAR" is followed by its declared length.
TEST_P(AttributeTypeLine, DisplaysTheLengthOnlyForExactlyVarchar) {
    const TypeLineCase& c = GetParam();
    Attribute attribute("a", c.type, false, c.length);
    attribute.display();
    EXPECT_EQ(takeOutput(), "-------------\na\n" + c.typeLine + "\n\n-------------\n");
}

// The lowercase type and the one with a trailing space show that the match is exact; VARCHAR(20)
// with length 7 shows that the type text is then written unchanged and the length ignored.
INSTANTIATE_TEST_SUITE_P(
    Types, AttributeTypeLine,
    ::testing::Values(TypeLineCase{"VARCHAR", 12, "VARCHAR(12)"}, TypeLineCase{"VARCHAR", 0, "VARCHAR(0)"},
                      TypeLineCase{"VARCHAR", -3, "VARCHAR(-3)"}, TypeLineCase{"VARCHAR(20)", 20, "VARCHAR(20)"},
                      TypeLineCase{"VARCHAR(20)", 7, "VARCHAR(20)"}, TypeLineCase{"varchar", 12, "varchar"},
                      TypeLineCase{"VARCHAR ", 12, "VARCHAR "}, TypeLineCase{"INTEGER", 0, "INTEGER"},
                      TypeLineCase{"CHAR", 8, "CHAR"}, TypeLineCase{"", 5, ""}));

TEST_F(AttributeDisplay, WritesRulersNameTypeBlankLineAndEveryValue) {
    Attribute breakfast("Breakfast", "VARCHAR", false, 12);
    breakfast.addCell("Pancakes");
    breakfast.addCell("Waffles");
    breakfast.display();
    EXPECT_EQ(takeOutput(),
              "-------------\n"
              "Breakfast\n"
              "VARCHAR(12)\n"
              "\n"
              "Pancakes\n"
              "Waffles\n"
              "-------------\n");
}

TEST_F(AttributeDisplay, KeepsEmptyAndOverlongValuesWhole) {
    Attribute dish("dish", "VARCHAR", true, 3);
    dish.addCell("");
    dish.addCell("Chocolate Bar");
    dish.addCell("");
    EXPECT_EQ(dish.getSize(), 3);
    dish.display();
    // After the type line come the separating blank line, an empty line for the first value, the
    // 13-character value uncut despite the declared length of 3, and an empty line for the last
    // value.
    EXPECT_EQ(takeOutput(), "-------------\ndish\nVARCHAR(3)\n\n\nChocolate Bar\n\n-------------\n");
}

class AttributeRemoval : public CapturedOutput {};

TEST_F(AttributeRemoval, WritesTheValueAndIndexThenClosesTheGap) {
    Attribute breakfast = column("Breakfast", {"Pancakes", "Waffles", "Biscuits"});
    breakfast.removeCell(1);
    EXPECT_EQ(takeOutput(), "Waffles 1\n");
    EXPECT_EQ(valuesOf(breakfast), "Pancakes,Biscuits");
    EXPECT_EQ(breakfast.getSize(), 2);
    EXPECT_EQ(breakfast[1], "Biscuits");

    // Index 0 twice: the first removal shifts Biscuits down from 1 to 0, so both output lines end
    // in 0.
    breakfast.removeCell(0);
    breakfast.removeCell(0);
    EXPECT_EQ(takeOutput(), "Pancakes 0\nBiscuits 0\n");
    EXPECT_EQ(breakfast.getSize(), 0);
}

TEST_F(AttributeRemoval, RefusesIndexesThatHoldNoValueAndWritesNothing) {
    Attribute breakfast = column("Breakfast", {"Pancakes", "Waffles"});
    // With two values the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int32_t index : {-1, 2, 100}) {
        EXPECT_THROW(breakfast.removeCell(index), std::out_of_range) << index;
        EXPECT_THROW((void)breakfast[index], std::out_of_range) << index;
    }
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(valuesOf(breakfast), "Pancakes,Waffles");
    // In an empty attribute even index 0 is out of range.
    EXPECT_THROW((void)Attribute()[0], std::out_of_range);
}

TEST(AttributeValues, IndexingAndGetValuesGiveCopiesInInsertionOrder) {
    Attribute count = column("Count", {"2", "07", ""}, "INTEGER");
    EXPECT_EQ(count[0], "2");
    EXPECT_EQ(count[1], "07");
    EXPECT_EQ(count[2], "");
    std::vector<std::string> values = count.getValues();
    values.push_back("9");
    values[0] = "changed";
    // The trailing comma stands for the empty third value; 07 keeps its zero because values are
    // held as text even under INTEGER.
    EXPECT_EQ(valuesOf(count), "2,07,");
    EXPECT_EQ(count.getSize(), 3);
}

TEST(AttributeValues, ClearingKeepsTheDefinitionAndRestartsAtIndexZero) {
    Attribute dish("dish", "VARCHAR", true, 12);
    dish.addCell("Pancakes");
    dish.addCell("Waffles");
    dish.clearAllValues();
    EXPECT_EQ(definition(dish), "dish:VARCHAR/12/key size 0");
    EXPECT_TRUE(dish.getValues().empty());
    dish.addCell("Ribs");
    EXPECT_EQ(dish.getSize(), 1);
    EXPECT_EQ(dish[0], "Ribs");
}

TEST(AttributeValues, SetNameChangesOnlyTheName) {
    Attribute dish = column("dish", {"Ribs"});
    dish.setName("meal");
    EXPECT_EQ(definition(dish), "meal:VARCHAR/20 size 1");
    EXPECT_EQ(valuesOf(dish), "Ribs");
}

// Needs captured output because removeCell writes the value it removes.
class AttributeCopies : public CapturedOutput {};

TEST_F(AttributeCopies, CopyConstructionGivesAnIndependentAttribute) {
    Attribute source = column("Lunch", {"Pizza", "Salad"});
    Attribute copy = source;

    // The copy goes from Pizza,Salad to Salad,Soup, so its size is 2 again and only the values can
    // tell the two apart.
    copy.addCell("Soup");
    copy.removeCell(0);
    copy.setName("Dinner");
    EXPECT_EQ(definition(source) + " " + valuesOf(source), "Lunch:VARCHAR/20 size 2 Pizza,Salad");

    source.clearAllValues();
    source.setName("Brunch");
    EXPECT_EQ(definition(copy) + " " + valuesOf(copy), "Dinner:VARCHAR/20 size 2 Salad,Soup");
}

TEST_F(AttributeCopies, AssignmentAndMoveCarryValuesAndSizeTogether) {
    Attribute source("id", "INTEGER", true, 0);
    source.addCell("1");
    source.addCell("2");

    // Starts with more values than the source, so that any left over from before the assignment
    // would show.
    Attribute assigned = column("other", {"x", "y", "z"});
    assigned = source;
    // Added after the assignment, so the value must reach the source alone.
    source.addCell("3");
    EXPECT_EQ(definition(assigned) + " " + valuesOf(assigned), "id:INTEGER/0/key size 2 1,2");

    Attribute moved = std::move(assigned);
    EXPECT_EQ(definition(moved) + " " + valuesOf(moved), "id:INTEGER/0/key size 2 1,2");

    Attribute target;
    target = std::move(moved);
    EXPECT_EQ(definition(target) + " " + valuesOf(target), "id:INTEGER/0/key size 2 1,2");
    EXPECT_EQ(valuesOf(source), "1,2,3");
}

}  // namespace
}  // namespace dbms
