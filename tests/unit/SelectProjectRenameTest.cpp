// Selection, projection and renaming of DBEngine.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "store/Condition.h"
#include "store/DBEngine.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::definitionsOf;
using testing::describe;
using testing::namesOf;
using testing::relation;

// Ends without a newline, unlike the rename messages further down; the tests compare the captured
// output exactly, so the difference matters.
const char* const kNoAttribute = "Failure to return: the requested attribute does not exist.";

// Meals: id (INTEGER, key), dish (VARCHAR 12); (1,Ribs) (2,Soup) (1,Fish).
Relation meals() {
    Relation rel("Meals", {Attribute("id", "INTEGER", true, 0), Attribute("dish", "VARCHAR", false, 12)});
    rel.insertTuple({"1", "Ribs"});
    rel.insertTuple({"2", "Soup"});
    // Repeats the value 1 of the key attribute. The relation keeps both rows, and the selection on
    // id relies on that to match two tuples.
    rel.insertTuple({"1", "Fish"});
    return rel;
}

// Runs each TEST_P below once per name in the instantiation, so both routes must meet the same
// expectations.
class Selection : public CapturedOutput, public ::testing::WithParamInterface<const char*> {
protected:
    // The engine operation and the worker it hands its arguments to must agree.
    Relation select(std::string name, std::string value, Relation rel) {
        // The parameter is a const char*; wrapping it in std::string compares the text and not the
        // pointers. Any other name falls through to equality.
        if (std::string(GetParam()) == "DBEngine::selection") return engine.selection(name, value, rel);
        return equality(name, value, rel);
    }

    // GoogleTest builds a new fixture for each test, so no test sees an engine that another has
    // used.
    DBEngine engine;
};

TEST_P(Selection, KeepsTheMatchingTuplesInRowOrderWithEveryAttribute) {
    struct Case {
        const char* attribute;
        const char* value;
        std::string result;
    };
    // Values match as exact text even in an INTEGER attribute: "01" and "1 " do not find 1, nor
    // does "ribs" find Ribs. An empty value is no wildcard; it finds nothing here because no dish
    // is empty.
    const Case cases[] = {
        {"id", "1", "TEMP[id,dish](1,Ribs)(1,Fish)"},
        {"dish", "Soup", "TEMP[id,dish](2,Soup)"},
        {"id", "01", "TEMP[id,dish]"},
        {"id", "1 ", "TEMP[id,dish]"},
        {"dish", "ribs", "TEMP[id,dish]"},
        {"dish", "", "TEMP[id,dish]"},
    };
    for (const Case& c : cases) {
        Relation result = select(c.attribute, c.value, meals());
        EXPECT_EQ(describe(result), c.result) << c.attribute << " = " << c.value;
        // Holds for the cases without a match too: an empty result still has its full attribute
        // definitions.
        EXPECT_EQ(definitionsOf(result), "id:INTEGER/0/key dish:VARCHAR/12");
    }
    // Checked once after all cases, so a selection that finds nothing must be silent as well.
    EXPECT_EQ(takeOutput(), "");
}

// Attribute names are case-sensitive, so "ID" does not find id. The exact comparison also requires
// the message to appear once, not once for each of the three tuples.
TEST_P(Selection, OnAMissingAttributeWritesTheLookupMessageAndKeepsNoTuple) {
    Relation result = select("ID", "1", meals());
    EXPECT_EQ(takeOutput(), kNoAttribute);
    EXPECT_EQ(describe(result), "TEMP[id,dish]");
    EXPECT_EQ(definitionsOf(result), "id:INTEGER/0/key dish:VARCHAR/12");
}

// Row (2,b,1) has its 1 only in the second k and is dropped; (1,a,2) has it in the first and
// stays.
TEST_P(Selection, TestsTheFirstOfTwoAttributesWithTheName) {
    Relation twice = relation("T", {"k", "v", "k"}, {{"1", "a", "2"}, {"2", "b", "1"}, {"1", "c", "1"}});
    EXPECT_EQ(describe(select("k", "1", twice)), "TEMP[k,v,k](1,a,2)(1,c,1)");
}

TEST_P(Selection, MatchesEmptyValuesAndLeavesItsOperandAlone) {
    Relation rel = relation("T", {"a"}, {{""}, {"x"}, {""}});
    EXPECT_EQ(describe(select("a", "", rel)), "TEMP[a]()()");
    EXPECT_EQ(describe(rel), "T[a]()(x)()");
}

INSTANTIATE_TEST_SUITE_P(Both, Selection, ::testing::Values("DBEngine::selection", "equality"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so "DBEngine::selection" cannot be used as it stands.
                             return std::string(info.param) == "equality" ? "equality" : "selection";
                         });

class Projection : public CapturedOutput {
protected:
    // The third row equals the first, so that a projection dropping duplicates would show in the
    // results.
    Relation food =
        relation("Food", {"Breakfast", "Lunch", "Dinner"},
                 {{"Pancakes", "Pizza", "Steak"}, {"Waffles", "Salad", "Ribs"}, {"Pancakes", "Pizza", "Steak"}});
    DBEngine engine;
};

TEST_F(Projection, FollowsTheListNotTheRelation) {
    struct Case {
        std::vector<std::string> names;
        std::string result;
    };
    // The list sets the order and may repeat a name. Names the relation lacks are skipped
    // silently, "lunch" among them because case counts; when no name is left, the result shows
    // neither attributes nor tuples.
    const Case cases[] = {
        {{"Dinner", "Breakfast"}, "Food Projection[Dinner,Breakfast](Steak,Pancakes)(Ribs,Waffles)(Steak,Pancakes)"},
        {{"Lunch", "Lunch"}, "Food Projection[Lunch,Lunch](Pizza,Pizza)(Salad,Salad)(Pizza,Pizza)"},
        {{"Tea", "Lunch", "lunch"}, "Food Projection[Lunch](Pizza)(Salad)(Pizza)"},
        {{"Tea", "dinner"}, "Food Projection[]"},
        {{}, "Food Projection[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(engine.projection(c.names, food)), c.result) << testing::join(c.names);
    }
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(namesOf(food), "Breakfast,Lunch,Dinner");
}

// The list Y, X turns (1,2,3) into (2,1,3): Y first, then both X columns. Their types, keys and
// lengths differ, which shows that each column brings its own definition and not that of the first
// X.
TEST_F(Projection, ANameThatTwoAttributesBearGivesBothInTheRelationsOrder) {
    Relation rel("T", {Attribute("X", "INTEGER", true, 0), Attribute("Y", "VARCHAR", false, 4),
                       Attribute("X", "CHAR", false, 9)});
    rel.insertTuple({"1", "2", "3"});
    Relation result = engine.projection({"Y", "X"}, rel);
    EXPECT_EQ(describe(result), "T Projection[Y,X,X](2,1,3)");
    EXPECT_EQ(definitionsOf(result), "Y:VARCHAR/4 X:INTEGER/0/key X:CHAR/9");
}

TEST_F(Projection, NamesTheResultAfterTheRelationWhateverItsName) {
    EXPECT_EQ(engine.projection({}, Relation("")).getTableName(), " Projection");
    EXPECT_EQ(engine.projection({}, Relation("TEMP")).getTableName(), "TEMP Projection");
}

// Compares the lengths of the two lists and comes before the check of names: renaming the unknown
// Z to C, D gives this message.
const char* const kRenameCount = "FAILURE TO RENAME: number of attributes do not match.\n";
const char* const kRenameNames = "FAILURE TO RENAME: the attributes to be renamed do not exist in the relation.\n";

// Here result is the attribute names after the call, joined by commas, and output the exact
// message, empty when the renaming succeeds.
struct RenameCase {
    std::vector<std::string> names;
    std::vector<std::string> oldNames;
    std::vector<std::string> newNames;
    std::string result;
    std::string output;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of RenameCase.
void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << "(" << testing::join(c.names) << ") rename (" << testing::join(c.oldNames) << ") to ("
        << testing::join(c.newNames) << ")";
}

class Rename : public CapturedOutput, public ::testing::WithParamInterface<RenameCase> {
protected:
    DBEngine engine;
};

// Renaming goes by name, one position at a time, on the relation passed in.
TEST_P(Rename, RenamesInPlaceByNameOrRefusesWithItsMessage) {
    const RenameCase& c = GetParam();
    std::vector<std::vector<std::string>> rows = {std::vector<std::string>(c.names.size(), "v")};
    // A relation without attributes gets no row at all, rather than one empty row.
    if (c.names.empty()) rows.clear();
    Relation rel = relation("R", c.names, rows);
    engine.rename(rel, c.oldNames, c.newNames);
    EXPECT_EQ(takeOutput(), c.output);
    EXPECT_EQ(namesOf(rel), c.result);
    EXPECT_EQ(rel.getTableName(), "R");
    // The expected rows come from a relation built afresh, since rel itself has been changed.
    EXPECT_EQ(testing::rowsOf(rel), testing::rowsOf(relation("R", c.names, rows)));
}

// Each step renames the first attribute that bears the old name at that moment, so earlier steps
// affect later ones. For A,B,C to C,A,B: A to C gives C,B,C; B to A gives C,A,C; C to B then hits
// the first C and gives B,A,C. The old names must be the relation's whole list in its own order,
// or the renaming is refused and nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rename,
    ::testing::Values(RenameCase{{"A", "B"}, {"A", "B"}, {"C", "D"}, "C,D", ""},
                      RenameCase{{"A", "B"}, {"A", "B"}, {"B", "A"}, "A,B", ""},
                      RenameCase{{"A", "B"}, {"A", "B"}, {"B", "C"}, "C,B", ""},
                      RenameCase{{"A", "B", "C"}, {"A", "B", "C"}, {"C", "A", "B"}, "B,A,C", ""},
                      RenameCase{{"X", "X"}, {"X", "X"}, {"Y", "Z"}, "Y,Z", ""},
                      RenameCase{{"A", "B"}, {"A", "B"}, {"A", "B"}, "A,B", ""}, RenameCase{{}, {}, {}, "", ""},
                      RenameCase{{"A", "B"}, {"A", "B"}, {"C"}, "A,B", kRenameCount},
                      RenameCase{{"A", "B"}, {"Z"}, {"C", "D"}, "A,B", kRenameCount},
                      RenameCase{{"A", "B"}, {"B", "A"}, {"C", "D"}, "A,B", kRenameNames},
                      RenameCase{{"A", "B"}, {"A"}, {"C"}, "A,B", kRenameNames},
                      RenameCase{{"A", "B"}, {"a", "B"}, {"C", "D"}, "A,B", kRenameNames},
                      RenameCase{{"A", "B"}, {"A", "B", "C"}, {"C", "D", "E"}, "A,B", kRenameNames},
                      RenameCase{{}, {"A"}, {"B"}, "", kRenameNames}));

// A plain TEST_F on the parameterized fixture: it has no parameter, so it must not call GetParam.
TEST_F(Rename, KeepsTypesKeysLengthsAndValues) {
    Relation rel = meals();
    engine.rename(rel, {"id", "dish"}, {"number", "meal"});
    EXPECT_EQ(definitionsOf(rel), "number:INTEGER/0/key meal:VARCHAR/12");
    EXPECT_EQ(describe(rel), "Meals[number,meal](1,Ribs)(2,Soup)(1,Fish)");
    EXPECT_EQ(takeOutput(), "");
}

}  // namespace
}  // namespace dbms
