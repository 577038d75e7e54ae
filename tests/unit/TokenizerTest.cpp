#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/TokenList.h"

namespace dbms {
namespace {

// The tokens, each between brackets: "[SHOW][Food][;]".
std::string bracketed(const TokenList& tokens) {
    std::string text;
    for (const std::string& token : tokens.remaining()) text += "[" + token + "]";
    return text;
}

struct TokenizeCase {
    std::string line;
    std::string tokens;
};

void PrintTo(const TokenizeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class Tokenize : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenize, SplitsOnlyAtWhiteSpace) { EXPECT_EQ(bracketed(tokenize(GetParam().line)), GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(
    Lines, Tokenize,
    ::testing::Values(
        TokenizeCase{"", ""}, TokenizeCase{" \t\n\v\f\r ", ""}, TokenizeCase{"SHOW Food ;", "[SHOW][Food][;]"},
        TokenizeCase{"SHOW\tFood  ;\r", "[SHOW][Food][;]"}, TokenizeCase{"   SHOW Food ;  ", "[SHOW][Food][;]"},
        TokenizeCase{"a\tb\nc\vd\fe\rf g", "[a][b][c][d][e][f][g]"},
        TokenizeCase{"SHOW Food;", "[SHOW][Food;]"}, TokenizeCase{"X <- A+B ;", "[X][<-][A+B][;]"},
        TokenizeCase{"( 7 , \"Ice Cream\" )", "[(][7][,][\"Ice][Cream\"][)]"},
        TokenizeCase{"(7,\"a\")", "[(7,\"a\")]"}, TokenizeCase{"x", "[x]"},
        // Other control characters and bytes of multi-byte characters are not white space.
        TokenizeCase{"a\x01" "b \xc2\xa0 c\x1f", "[a\x01" "b][\xc2\xa0][c\x1f]"},
        TokenizeCase{std::string("a\0b c", 5), std::string("[a\0b][c]", 8)}));

TEST(TokenList, ReadsFromTheFrontAndCountsWhatIsLeft) {
    TokenList tokens = tokenize("CREATE TABLE T ;");
    EXPECT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens.front(), "CREATE");
    EXPECT_EQ(tokens.at(2), "T");
    EXPECT_EQ(tokens.back(), ";");
    tokens.popFront();
    tokens.popFront();
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens.front(), "T");
    EXPECT_EQ(tokens.at(1), ";");
    EXPECT_EQ(tokens.back(), ";");
    EXPECT_EQ(bracketed(tokens), "[T][;]");
    tokens.push_back("more");
    EXPECT_EQ(bracketed(tokens), "[T][;][more]");
}

TEST(TokenList, ReadingPastTheEndThrowsStatementIncomplete) {
    TokenList tokens = tokenize("T ;");
    EXPECT_THROW((void)tokens.at(2), StatementIncomplete);
    tokens.popFront();
    tokens.popFront();
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(tokens.size(), 0u);
    EXPECT_THROW((void)tokens.front(), StatementIncomplete);
    EXPECT_THROW((void)tokens.back(), StatementIncomplete);
    EXPECT_THROW((void)tokens.at(0), StatementIncomplete);
    EXPECT_THROW(tokens.popFront(), StatementIncomplete);
    EXPECT_EQ(tokens.size(), 0u);

    TokenList none;
    EXPECT_TRUE(none.empty());
    EXPECT_THROW((void)none.back(), StatementIncomplete);
    EXPECT_THROW(none.popFront(), StatementIncomplete);
}

TEST(TokenList, FrontIsComparesTheWholeTokenAndNeverThrows) {
    TokenList tokens = tokenize("VALUES ;");
    EXPECT_TRUE(tokens.frontIs("VALUES"));
    EXPECT_FALSE(tokens.frontIs("VALUE"));
    EXPECT_FALSE(tokens.frontIs("values"));
    EXPECT_FALSE(tokens.frontIs(""));
    tokens.popFront();
    tokens.popFront();
    EXPECT_FALSE(tokens.frontIs(";"));
    EXPECT_FALSE(tokens.frontIs(""));
}

TEST(TokenList, CopiesAreConsumedIndependently) {
    TokenList original = tokenize("a b c ;");
    original.popFront();
    TokenList copy = original;
    copy.popFront();
    copy.popFront();
    EXPECT_EQ(bracketed(copy), "[;]");
    EXPECT_EQ(bracketed(original), "[b][c][;]");
    original.popFront();
    EXPECT_EQ(bracketed(copy), "[;]");
}


// A list of strings converts to a token list, and a token list to the strings
// still in it, whether it is kept (copied out) or given up (moved out).
TEST(TokenList, ConvertsToAndFromAListOfStrings) {
    const std::vector<std::string> strings = {"SHOW", "Food", ";"};
    TokenList tokens = strings;
    EXPECT_EQ(bracketed(tokens), "[SHOW][Food][;]");
    tokens.popFront();
    std::vector<std::string> kept = tokens;
    EXPECT_EQ(kept, (std::vector<std::string>{"Food", ";"}));
    EXPECT_EQ(bracketed(tokens), "[Food][;]");
    std::vector<std::string> given = std::move(tokens);
    EXPECT_EQ(given, (std::vector<std::string>{"Food", ";"}));
    std::vector<std::string> fresh = tokenize("X <- A * B ;");
    EXPECT_EQ(fresh, (std::vector<std::string>{"X", "<-", "A", "*", "B", ";"}));
}
class DisplayTokenList : public testing::CapturedOutput {};

TEST_F(DisplayTokenList, WritesAHeaderThenOneTokenALine) {
    displayTokenList(tokenize("SHOW Food ;"));
    EXPECT_EQ(takeOutput(), "TokenList: \nSHOW\nFood\n;\n");
    displayTokenList(TokenList());
    EXPECT_EQ(takeOutput(), "TokenList: \n");
}

}  // namespace
}  // namespace dbms
