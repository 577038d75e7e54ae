#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <ostream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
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

// A Tab on a line as typed: the word that ends at the cursor, what the words
// before it call for, and the blank that ends a single match.
struct LineCase {
    std::string line;
    std::size_t cursor;
    std::string expected;
    // The kinds of names asked for: "r" relation names, "d" database names.
    std::string asked;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line) << " at " << c.cursor; }

class CompleteAt : public ::testing::TestWithParam<LineCase> {};

TEST_P(CompleteAt, CompletesTheWordBeforeTheCursorFromWhatTheWordsBeforeItCallFor) {
    const LineCase& c = GetParam();
    std::string asked;
    const Completion completion = completeAt(c.line, c.cursor, [&](WordKind kind) {
        if (kind == WordKind::DatabaseName) {
            asked += "d";
            return std::vector<std::string>{"kitchen", "uni", "unit"};
        }
        asked += kind == WordKind::RelationName ? "r" : "?";
        return std::vector<std::string>{"Food", "MoarFood", "Meals", "Food"};
    });
    EXPECT_EQ(rendered(completion), c.expected);
    EXPECT_EQ(asked, c.asked);
}

constexpr std::size_t kAtEnd = std::string::npos;

std::vector<LineCase> lineCases() {
    std::vector<LineCase> cases = {
        // The first word: keywords, also after white space; nothing asked for.
        {"", kAtEnd, "CLOSE|CREATE|DELETE|EXIT|INSERT|OPEN|SAVE|SHOW|UPDATE+[]", ""},
        {"SH", kAtEnd, "SHOW+[OW ]", ""},
        {" \t SH", kAtEnd, "SHOW+[OW ]", ""},
        {"S", kAtEnd, "SAVE|SHOW+[]", ""},
        {"sh", kAtEnd, "+[]", ""},
        {"Fo", kAtEnd, "+[]", ""},
        // Later words name relations, split at any white space as tokens are.
        {"SHOW Mo", kAtEnd, "MoarFood+[arFood ]", "r"},
        {"SHOW\tMo", kAtEnd, "MoarFood+[arFood ]", "r"},
        {"SHOW \v Mo", kAtEnd, "MoarFood+[arFood ]", "r"},
        {"SHOW  ", kAtEnd, "Food|Meals|MoarFood+[]", "r"},
        {"SHOW M", kAtEnd, "Meals|MoarFood+[]", "r"},
        {"SHOW Food", kAtEnd, "Food+[ ]", "r"},
        {"SHOW Foods", kAtEnd, "+[]", "r"},
        {"INSERT INTO Me", kAtEnd, "Meals+[als ]", "r"},
        {"X <- Food + Mo", kAtEnd, "MoarFood+[arFood ]", "r"},
        {"CREATE TABLE T ( a INTEGER ) PRIMARY KEY ( a ) ; Fo", kAtEnd, "Food+[od ]", "r"},
        // After OPEN or SAVE: the database files; after that, relations again.
        {"OPEN k", kAtEnd, "kitchen+[itchen ]", "d"},
        {"SAVE un", kAtEnd, "uni|unit+[i]", "d"},
        {"SAVE\t", kAtEnd, "kitchen|uni|unit+[]", "d"},
        {"OPEN kitchen Fo", kAtEnd, "Food+[od ]", "r"},
        // The name CREATE TABLE makes: nothing to offer, nothing asked for.
        {"CREATE TABLE Fo", kAtEnd, "+[]", ""},
        {"CREATE TABLE ", kAtEnd, "+[]", ""},
        {"CREATE TABLE T ( Fo", kAtEnd, "Food+[od ]", "r"},
        // A cursor within the line: the word is what lies before it, and
        // white space after the cursor already ends a single match.
        {"SHOW Mo ;", 7, "MoarFood+[arFood]", "r"},
        {"SHOW Mo\t;", 7, "MoarFood+[arFood]", "r"},
        {"SHOW MoFood ;", 7, "MoarFood+[arFood ]", "r"},
        {"SH Food ;", 2, "SHOW+[OW]", ""},
        {"OPEN Fo ;", 5, "kitchen|uni|unit+[]", "d"},
        {"SHOW Food ;", 0, "CLOSE|CREATE|DELETE|EXIT|INSERT|OPEN|SAVE|SHOW|UPDATE+[]", ""},
    };
    for (LineCase& c : cases) {
        if (c.cursor == kAtEnd) c.cursor = c.line.size();
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, CompleteAt, ::testing::ValuesIn(lineCases()));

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
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.enter("dbms-completion"));
    for (const char* name : {"uni.txt", "kitchen.txt", "notes.md", ".txt"}) std::ofstream(name) << "x\n";
    std::filesystem::create_directory("folder.txt");
    std::vector<std::string> names = databaseNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kitchen", "uni"}));
    EXPECT_EQ(rendered(completeFrom("u", names)), "uni+[ni ]");
}

}  // namespace
}  // namespace dbms
