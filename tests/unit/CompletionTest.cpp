#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Completion.h"
#include "store/DBEngine.h"

namespace dbms {
namespace {

// The matches as one string, "SAVE|SHOW", then "+" and the inserted text
// between brackets: "SAVE|SHOW+[]".
std::string rendered(const Completion& completion) {
    std::string text;
    for (const std::string& match : completion.matches) text += (text.empty() ? "" : "|") + match;
    return text + "+[" + completion.insert + "]";
}

struct CompleteCase {
    std::string word;
    bool firstWord;
    std::vector<std::string> names;
    std::string expected;
};

void PrintTo(const CompleteCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.word) << (c.firstWord ? " first" : " later");
}

class CompleteWord : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteWord, OffersKeywordsFirstAndRelationNamesAfter) {
    const CompleteCase& c = GetParam();
    EXPECT_EQ(rendered(completeWord(c.word, c.firstWord, c.names)), c.expected);
}

const std::vector<std::string> kDemo = {"Food", "MoarFood"};

INSTANTIATE_TEST_SUITE_P(Words, CompleteWord,
                         ::testing::Values(
                             // The first word of a line: the keywords only, never a relation name.
                             CompleteCase{"SH", true, kDemo, "SHOW+[OW ]"}, CompleteCase{"EXIT", true, {}, "EXIT+[ ]"},
                             CompleteCase{"S", true, {"Steak"}, "SAVE|SHOW+[]"},
                             CompleteCase{"C", true, {"Cars"}, "CLOSE|CREATE+[]"},
                             CompleteCase{"Fo", true, kDemo, "+[]"},
                             CompleteCase{"", true, kDemo, "CLOSE|CREATE|DELETE|EXIT|INSERT|OPEN|SAVE|SHOW|UPDATE+[]"},
                             // Later words: the relation names only, never a keyword.
                             CompleteCase{"Mo", false, kDemo, "MoarFood+[arFood ]"},
                             CompleteCase{"Meals", false, {"Meals"}, "Meals+[ ]"},
                             CompleteCase{"SH", false, kDemo, "+[]"},
                             CompleteCase{"", false, kDemo, "Food|MoarFood+[]"}, CompleteCase{"", false, {}, "+[]"},
                             // Several names: what they share beyond the word; nothing when they
                             // part at once, so the caller lists them. Each name once, byte order.
                             CompleteCase{"Mea", false, {"MealsOld", "Meals"}, "Meals|MealsOld+[ls]"},
                             CompleteCase{"Food", false, {"FoodX", "Food"}, "Food|FoodX+[]"},
                             CompleteCase{"C", false, {"cars", "Cars", "Cars", "CLOSED"}, "CLOSED|Cars+[]"},
                             // Exact case, as every name in a statement; a longer word fits nothing.
                             CompleteCase{"sh", true, kDemo, "+[]"}, CompleteCase{"food", false, kDemo, "+[]"},
                             CompleteCase{"Foods", false, kDemo, "+[]"}));

// Completion reads the names from the registry as it is at each Tab.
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

}  // namespace
}  // namespace dbms
