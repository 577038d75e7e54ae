/*
 * Checks how an engine keeps its relations: an ordered collection in which several may share a
 * name. Tests add relations, then look up, insert, rename or delete by name, and compare the whole
 * state as one line of text from registryOf, so a wrong order or a stray row shows as well as a
 * wrong name. What the engine writes is captured and compared too, since a failed lookup reports
 * itself there and still hands back a relation when there is one. The last two tests use an engine
 * of their own for the list of names and the statement history.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "store/DBEngine.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::describe;
using testing::registryOf;
using testing::relation;

// Neither message ends in a newline, so refusals in a row are expected as the texts joined
// directly.
const char* const kNotFound = "FAILURE TO FIND: could not locate a Relation with this name.";
const char* const kSizeMismatch = "Failure to insert: the sizes do not match.";

// GoogleTest builds a new fixture object for each test, so every test begins with an empty engine.
// takeOutput() also empties what was captured, so each check sees only what was written since the
// one before.
class Registry : public CapturedOutput {
protected:
    // Registers a relation of VARCHAR attributes, without rows.
    void add(const std::string& name, const std::vector<std::string>& attributeNames) {
        engine.createTable(relation(name, attributeNames));
    }

    DBEngine engine;
};

TEST_F(Registry, ANewEngineHoldsNoRelationsAndNoHistory) {
    EXPECT_TRUE(engine.getRelations().empty());
    EXPECT_TRUE(engine.viewCommands().empty());
    for (const char* name : {"Food", "", "TEMP", "~"}) EXPECT_FALSE(engine.isRelation(name)) << name;
}

TEST_F(Registry, TheThreeCreateTableFormsAppendInCreationOrder) {
    engine.createTable("Empty");
    engine.createTable("Food", {column("Breakfast", {"Pancakes", "Waffles"})});
    engine.createTable(relation("TEMP", {"a", "b"}, {{"1", "2"}}));
    // The notation is the name, the attributes in brackets, then each row in parentheses. Food's
    // one column of two cells reads as two rows, while TEMP's single row holds two values.
    EXPECT_EQ(registryOf(engine), "Empty[] Food[Breakfast](Pancakes)(Waffles) TEMP[a,b](1,2)");
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(Registry, CreateTableRegistersACopy) {
    Relation mine = relation("Mine", {"a"}, {{"1"}});
    engine.createTable(mine);
    mine.insertTuple({"2"});
    mine.setTableName("Changed");

    std::vector<Attribute> attributes = {column("b", {"x"})};
    engine.createTable("Listed", attributes);
    // A shared column would show this cell as a second row, Listed[b](x)(y).
    attributes[0].addCell("y");

    EXPECT_EQ(registryOf(engine), "Mine[a](1) Listed[b](x)");
}

TEST_F(Registry, GetRelationsReturnsACopy) {
    add("Food", {"a"});
    std::vector<Relation> copy = engine.getRelations();
    copy[0].insertTuple({"1"});
    copy.pop_back();
    EXPECT_EQ(registryOf(engine), "Food[a]");
}

TEST_F(Registry, LookupsCompareWholeNamesExactlyAndFindTheFirstOfAName) {
    engine.createTable(relation("Food", {"first"}));
    engine.createTable(relation("Drinks", {"d"}));
    engine.createTable(relation("Food", {"second"}));
    EXPECT_TRUE(engine.isRelation("Food"));
    EXPECT_TRUE(engine.isRelation("Drinks"));
    // The near misses differ by case, by a missing last letter or by a trailing space, so folding,
    // prefix matching or trimming would each be caught.
    for (const char* name : {"food", "FOOD", "Foo", "Food ", "Drink"}) EXPECT_FALSE(engine.isRelation(name)) << name;

    EXPECT_EQ(describe(engine.getTableFromName("Food")), "Food[first]");
    EXPECT_EQ(describe(*engine.lookupTable("Food")), "Food[first]");
    EXPECT_EQ(describe(engine.getTableFromName("Drinks")), "Drinks[d]");
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(Registry, GetTableFromNameGivesTheStoredRelation) {
    add("Food", {"a"});
    add("Drinks", {"b"});
    // Both lookups must lead to the stored relation itself: a change made to a copy would be
    // missing from the registry's text below.
    engine.getTableFromName("Drinks").insertTuple({"tea"});
    engine.lookupTable("Food")->setTableName("Meals");
    EXPECT_EQ(registryOf(engine), "Meals[a] Drinks[b](tea)");
}

TEST_F(Registry, AMissingNameWritesTheMessageAndFallsBackToTheFirstRelation) {
    add("Food", {"a"});
    add("Drinks", {"b"});
    // Only the case differs, yet this is a miss. A result from either lookup therefore does not
    // prove that the name exists; isRelation answers that.
    EXPECT_EQ(describe(engine.getTableFromName("drinks")), "Food[a]");
    EXPECT_EQ(takeOutput(), kNotFound);
    Relation* found = engine.lookupTable("Nothing");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getTableName(), "Food");
    EXPECT_EQ(takeOutput(), kNotFound);

    // The fallback is whichever relation is first now, so with Food gone it moves on to Drinks.
    engine.deleteRelation("Food");
    EXPECT_EQ(describe(engine.getTableFromName("Food")), "Drinks[b]");
    EXPECT_EQ(takeOutput(), kNotFound);
}

TEST_F(Registry, AnEmptyRegistryGivesNoRelationAfterTheMessage) {
    EXPECT_EQ(engine.lookupTable("Food"), nullptr);
    EXPECT_EQ(takeOutput(), kNotFound);
    // With nothing to fall back on the two lookups part: the pointer form returns null, the
    // reference form throws. Both write the message first.
    EXPECT_THROW(engine.getTableFromName("Food"), std::out_of_range);
    EXPECT_EQ(takeOutput(), kNotFound);

    add("Food", {"a"});
    engine.deleteRelation("Food");
    EXPECT_EQ(engine.lookupTable("Food"), nullptr);
    EXPECT_EQ(takeOutput(), kNotFound);
}

TEST_F(Registry, InsertValuesReachesEveryRelationOfTheName) {
    add("Food", {"a", "b"});
    add("Drinks", {"a", "b"});
    add("Food", {"c", "d"});
    engine.insertValues("Food", {"1", "2"});
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(registryOf(engine), "Food[a,b](1,2) Drinks[a,b] Food[c,d](1,2)");
}

TEST_F(Registry, InsertValuesOfTheWrongSizeIsRefusedByEachRelationThatDoesNotFit) {
    add("Food", {"a", "b", "c"});
    add("Food", {"a", "b"});
    add("Food", {"x"});
    engine.insertValues("Food", {"1", "2"});
    // The relations of three and of one attribute refuse, one message each. The first refusal does
    // not keep the second Food from taking the row.
    EXPECT_EQ(takeOutput(), std::string(kSizeMismatch) + kSizeMismatch);
    EXPECT_EQ(registryOf(engine), "Food[a,b,c] Food[a,b](1,2) Food[x]");

    engine.insertValues("Food", {"1", "2", "3", "4"});
    EXPECT_EQ(takeOutput(), std::string(kSizeMismatch) + kSizeMismatch + kSizeMismatch);
}

// Unlike the lookups, these two neither write a message nor fall back to the first relation, so a
// mistyped name cannot touch Food.
TEST_F(Registry, InsertValuesAndDeleteRelationOfAMissingNameChangeNothingSilently) {
    add("Food", {"a"});
    engine.insertValues("food", {"1"});
    engine.deleteRelation("Foo");
    engine.deleteRelation("");
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(registryOf(engine), "Food[a]");
}

TEST_F(Registry, DeleteRelationRemovesEveryRelationOfTheNameAndKeepsTheOthersInOrder) {
    add("Food", {});
    add("Drinks", {"first"});
    add("Drinks", {"second"});
    add("Snacks", {});
    add("Drinks", {"third"});
    engine.deleteRelation("Drinks");
    EXPECT_EQ(registryOf(engine), "Food[] Snacks[]");
    EXPECT_FALSE(engine.isRelation("Drinks"));
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(Registry, DeleteRelationRemovesAdjacentRelationsOfTheNameAtEitherEnd) {
    // Neighbours of one name catch a removal that steps past the element after the one it removed.
    for (const char* name : {"A", "A", "B", "A", "A"}) add(name, {});
    engine.deleteRelation("A");
    EXPECT_EQ(registryOf(engine), "B[]");
    engine.deleteRelation("B");
    EXPECT_EQ(registryOf(engine), "");
}

TEST_F(Registry, ARelationRenamedThroughItsReferenceIsFoundByItsNewNameOnly) {
    add("Food", {"a"});
    add("Drinks", {"b"});
    add("Meals", {"c"});
    // The name changes through a pointer the engine handed out, without a call to the engine, and
    // later lookups must still follow it.
    engine.lookupTable("Food")->setTableName("Meals");
    EXPECT_FALSE(engine.isRelation("Food"));
    // The renamed relation comes first in order, so it is the first Meals now.
    EXPECT_EQ(describe(*engine.findTable("Meals")), "Meals[a]");
    engine.insertValues("Meals", {"1"});
    EXPECT_EQ(registryOf(engine), "Meals[a](1) Drinks[b] Meals[c](1)");

    engine.getTableFromName("Drinks").setTableName("Food");
    engine.deleteRelation("Meals");
    EXPECT_EQ(registryOf(engine), "Food[b]");
    EXPECT_EQ(describe(engine.getTableFromName("Food")), "Food[b]");
    EXPECT_EQ(takeOutput(), "");
}

std::string numbered(const char* prefix, int number) {
    std::string text(prefix);
    text.append(std::to_string(number));
    return text;
}

TEST_F(Registry, ManyRemovalsKeepTheOrderTheFirstMatchesAndTheFallback) {
    // Enough relations that removing them packs the registry several times over.
    const int count = 3000;
    // Each of R0 to R999 is made three times, and the attribute tells them apart: R7 has a7, a1007
    // and a2007.
    for (int i = 0; i < count; ++i) add(numbered("R", i % 1000), {numbered("a", i)});
    for (int i = 0; i < 1000; i += 2) engine.deleteRelation(numbered("R", i));
    for (int i = 1; i < 1000; i += 4) engine.deleteRelation(numbered("R", i));
    // Left: R3, R7, R11, ... each three times, in creation order.
    std::vector<std::string> names = engine.getRelationNames();
    // The even numbers take 500 names and the next loop 250, which leaves 250 names of three
    // relations each.
    ASSERT_EQ(names.size(), 750u);
    EXPECT_EQ(names[0], "R3");
    EXPECT_EQ(names[1], "R7");
    EXPECT_EQ(names[250], "R3");
    EXPECT_EQ(describe(*engine.findTable("R7")), "R7[a7]");
    engine.insertValues("R11", {"x"});
    // Index 250 begins the second round with R3, so 252 is its R11, created at i = 1011. The
    // insert reached this one too, not just the first.
    EXPECT_EQ(describe(engine.getRelations()[252]), "R11[a1011](x)");
    EXPECT_EQ(describe(*engine.lookupTable("R0")), "R3[a3]");
    EXPECT_EQ(takeOutput(), kNotFound);

    for (int i = 3; i < 1000; i += 4) engine.deleteRelation(numbered("R", i));
    EXPECT_EQ(engine.lookupTable("R3"), nullptr);
    add("R3", {"again"});
    EXPECT_EQ(registryOf(engine), "R3[again]");
}

// Tab completion reads the names from the registry as it is at each Tab.
// The answer kept for a name (as the plain INSERT keeps it line after line)
// against the relations the registry holds, after each change that could
// make it wrong: relations of the name added and removed, renamed to it and
// from it through a reference handed out, changed by a visit, packed away.
TEST_F(Registry, TheSoleAnswerKeptForANameFollowsEveryChange) {
    // The fixed seed gives the same steps on every run, so the step number printed by a failure
    // can be reached again.
    std::mt19937_64 random(20270103);
    const char* const names[] = {"A", "B", "AA"};
    ::dbms::Registry::SoleAnswer answer;
    // One answer is passed to both engines, each of which may hold an A, so it must not be taken
    // for the wrong engine's.
    DBEngine other;
    other.createTable(relation("A", {"x"}));
    for (int step = 0; step < 3000; ++step) {
        const std::string name = names[random() % 3];
        switch (random() % 7) {
            case 0:
            case 1:
                add(name, {"x"});
                break;
            case 2:
                engine.deleteRelation(name);
                break;
            case 3:
                // Without the isRelation check a miss would rename the first relation instead, or
                // throw when there is none.
                if (engine.isRelation(name)) engine.getTableFromName(name).setTableName(names[random() % 3]);
                break;
            case 4:
                engine.insertValues(name, {"1"});
                break;
            case 5:
                // Enough removed for the slots to be packed.
                for (int k = 0; k < 70; ++k) add("Gone", {"g"});
                engine.deleteRelation("Gone");
                break;
            default:
                // The answer of another engine is not this one's.
                EXPECT_EQ(other.findSoleTable("A", answer), other.findSoleTable("A"));
                break;
        }
        // Counting over a copy of the relations gives an expected result that uses neither form of
        // findSoleTable.
        std::size_t named = 0;
        for (const Relation& held : engine.getRelations()) named += held.getTableName() == "A" ? 1 : 0;
        Relation* kept = engine.findSoleTable("A", answer);
        // The kept answer must equal a fresh search, and be non-null exactly when one relation is
        // named A: none and two or more both give null.
        ASSERT_EQ(kept, engine.findSoleTable("A")) << step;
        ASSERT_EQ(kept != nullptr, named == 1) << step;
        if (kept != nullptr) {
            ASSERT_EQ(kept->getTableName(), "A") << step;
        }
    }
    takeOutput();
}

TEST(RelationNames, FollowTheRegistryInOrderWithDuplicates) {
    DBEngine engine;
    EXPECT_TRUE(engine.getRelationNames().empty());
    engine.createTable("Meals");
    engine.createTable("Food");
    engine.createTable("Meals");
    EXPECT_EQ(engine.getRelationNames(), (std::vector<std::string>{"Meals", "Food", "Meals"}));
    engine.deleteRelation("Meals");
    EXPECT_EQ(engine.getRelationNames(), (std::vector<std::string>{"Food"}));
}

TEST(CommandHistory, KeepsEveryStatementExactlyInArrivalOrder) {
    DBEngine engine;
    // Empty and blank lines, a leading tab, doubled spaces and a trailing carriage return must all
    // come back unchanged, so nothing is trimmed or skipped.
    const std::vector<std::string> lines = {"SHOW Food ;", "", "   ", "\tSHOW  Food ;\r", "show food", "SAVE db ;"};
    for (const std::string& line : lines) engine.storeCommands(line);
    EXPECT_EQ(testing::linesOf(engine.viewCommands()), lines);
    EXPECT_TRUE(engine.getRelations().empty());
}

}  // namespace
}  // namespace dbms
