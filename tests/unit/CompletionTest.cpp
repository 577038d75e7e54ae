#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

// What the word at the cursor names follows from the words before it.
TEST(CompleteWord, KnowsWhatTheWordNamesFromTheWordsBeforeIt) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(kindOfWord(Words{}), WordKind::Keyword);
    EXPECT_EQ(kindOfWord(Words{"OPEN"}), WordKind::DatabaseName);
    EXPECT_EQ(kindOfWord(Words{"SAVE"}), WordKind::DatabaseName);
    EXPECT_EQ(kindOfWord(Words{"OPEN", "db"}), WordKind::RelationName);
    EXPECT_EQ(kindOfWord(Words{"CREATE", "TABLE"}), WordKind::NewName);
    EXPECT_EQ(kindOfWord(Words{"CREATE", "TABLE", "T", "("}), WordKind::RelationName);
    EXPECT_EQ(kindOfWord(Words{"SHOW"}), WordKind::RelationName);
    EXPECT_EQ(kindOfWord(Words{"open"}), WordKind::RelationName);
}

// The database files of the working directory, without ".txt"; nothing else.
TEST(CompleteWord, FindsTheDatabaseFilesOfTheWorkingDirectory) {
    char directory[] = "/tmp/dbms-completion.XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    for (const char* name : {"uni.txt", "kitchen.txt", "notes.md", ".txt"}) std::ofstream(name) << "x\n";
    std::filesystem::create_directory("folder.txt");
    std::vector<std::string> names = databaseNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kitchen", "uni"}));
    EXPECT_EQ(rendered(completeFrom("u", names)), "uni+[ni ]");
    std::filesystem::current_path(before);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace dbms
