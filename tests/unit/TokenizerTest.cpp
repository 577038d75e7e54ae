#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/Session.h"
#include "parser/detail/SplitTokens.h"
#include "parser/detail/TokenList.h"

namespace dbms {
namespace {

// The tokens, each between brackets: "[SHOW][Food][;]".
std::string bracketed(const TokenList& tokens) {
    // Built from remaining(), so tokens already popped do not show. The brackets make the borders
    // visible: one token "a b" gives "[a b]", two give "[a][b]".
    std::string text;
    for (const std::string& token : tokens.remaining()) text += "[" + token + "]";
    return text;
}

// The expected tokens are in the form bracketed() gives, so an empty string stands for no tokens
// at all.
struct TokenizeCase {
    std::string line;
    std::string tokens;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenizeCase. PrintToString escapes control characters, which keeps lines of tabs or NUL bytes
// readable in a failure.
void PrintTo(const TokenizeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class Tokenize : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenize, SplitsOnlyAtWhiteSpace) { EXPECT_EQ(bracketed(tokenize(GetParam().line)), GetParam().tokens); }

// Quotes and punctuation do not group or split: "Food;" stays one token and "Ice Cream" in quotes
// becomes two. The literals with \x01 are broken before the b because a hex escape would otherwise
// take it in as a digit. The NUL case passes lengths, 5 and 8 bytes, since a string built from the
// bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tokenize,
    ::testing::Values(TokenizeCase{"", ""}, TokenizeCase{" \t\n\v\f\r ", ""},
                      TokenizeCase{"SHOW Food ;", "[SHOW][Food][;]"},
                      TokenizeCase{"SHOW\tFood  ;\r", "[SHOW][Food][;]"},
                      TokenizeCase{"   SHOW Food ;  ", "[SHOW][Food][;]"},
                      TokenizeCase{"a\tb\nc\vd\fe\rf g", "[a][b][c][d][e][f][g]"},
                      TokenizeCase{"SHOW Food;", "[SHOW][Food;]"}, TokenizeCase{"X <- A+B ;", "[X][<-][A+B][;]"},
                      TokenizeCase{"( 7 , \"Ice Cream\" )", "[(][7][,][\"Ice][Cream\"][)]"},
                      TokenizeCase{"(7,\"a\")", "[(7,\"a\")]"}, TokenizeCase{"x", "[x]"},
                      // Other control characters and bytes of multi-byte characters are not white space.
                      TokenizeCase{"a\x01"
                                   "b \xc2\xa0 c\x1f",
                                   "[a\x01"
                                   "b][\xc2\xa0][c\x1f]"},
                      TokenizeCase{std::string("a\0b c", 5), std::string("[a\0b][c]", 8)}));

// One character at a time, as the tokens are defined.
std::vector<std::string> referenceTokens(const std::string& line) {
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return. Plain comparisons do not depend on the locale, and bytes above 127 fall outside the
    // range whether char is signed or not.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && space(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !space(line[i])) ++i;
        // White space at the end of the line leaves nothing after it: for "a " the second pass
        // starts with start and i both at 2, and without this test an empty token would be added.
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

TEST(Tokenize, EveryTokenizerAgreesWithACharacterByCharacterSplitOnRandomLinesOfEveryByte) {
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 random(20241224);
    // Mostly white space and letters, with every other byte now and then, at lengths
    // around the 8 and 64 bytes that the tokenizer reads at a time.
    const std::string common = " \t\n\v\f\rab;\"";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so empty lines occur too.
        std::string line(random() % 200, ' ');
        for (char& c : line) {
            // One byte in four is drawn from all 256 values. The others come from ten characters,
            // six of them white space, which keeps tokens short and borders frequent.
            c = random() % 4 == 0 ? static_cast<char>(random() % 256) : common[random() % common.size()];
        }
        std::vector<std::string> expected = referenceTokens(line);
        EXPECT_EQ(tokenize(line).remaining(), expected) << ::testing::PrintToString(line);
        TokenViews views;
        splitTokens(line, views);
        // An assertion that stops the test, because the loop below indexes expected by the
        // positions of views.
        ASSERT_EQ(views.size(), expected.size());
        for (std::size_t k = 0; k < views.size(); ++k) {
            EXPECT_EQ(views[k], expected[k]);
            // Equal text would also pass for a view of some copy. The addresses show that each
            // token lies within the line itself, so the views are good only while the line lives.
            EXPECT_TRUE(views[k].data() >= line.data() &&
                        views[k].data() + views[k].size() <= line.data() + line.size());
        }

        // The padded tokenizer, given the line followed by exactly the 64
        // readable bytes it may read, which hold letters that must never
        // join a token. An exact-size buffer lets the address sanitizer see
        // any read past them.
        std::unique_ptr<char[]> padded(new char[line.size() + 64]);
        std::copy(line.begin(), line.end(), padded.get());
        std::fill_n(padded.get() + line.size(), 64, 'z');
        const std::string_view paddedLine(padded.get(), line.size());
        // views still holds the tokens of the first splitter here, so the size check below also
        // shows that the call replaces them instead of adding to them.
        splitPaddedTokens(paddedLine, views);
        ASSERT_EQ(views.size(), expected.size()) << ::testing::PrintToString(line);
        for (std::size_t k = 0; k < views.size(); ++k) {
            EXPECT_EQ(views[k], expected[k]);
            // The bound is the end of the line, not of the buffer: a view reaching into the
            // padding would be readable memory and still wrong.
            EXPECT_TRUE(views[k].data() >= paddedLine.data() &&
                        views[k].data() + views[k].size() <= paddedLine.data() + paddedLine.size());
        }
    }
}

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
    // Positions count from the current front: the ";" that was at 3 is at 1 after two pops.
    EXPECT_EQ(tokens.at(1), ";");
    EXPECT_EQ(tokens.back(), ";");
    EXPECT_EQ(bracketed(tokens), "[T][;]");
    tokens.push_back("more");
    EXPECT_EQ(bracketed(tokens), "[T][;][more]");
}

TEST(TokenList, ReadingPastTheEndThrowsStatementIncomplete) {
    TokenList tokens = tokenize("T ;");
    // Two tokens are left, so position 2 is the first one past the end.
    EXPECT_THROW((void)tokens.at(2), StatementIncomplete);
    tokens.popFront();
    tokens.popFront();
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(tokens.size(), 0u);
    EXPECT_THROW((void)tokens.front(), StatementIncomplete);
    EXPECT_THROW((void)tokens.back(), StatementIncomplete);
    EXPECT_THROW((void)tokens.at(0), StatementIncomplete);
    EXPECT_THROW(tokens.popFront(), StatementIncomplete);
    // The failed pop changed nothing: the count stays at 0 and does not wrap around.
    EXPECT_EQ(tokens.size(), 0u);

    // A list that never held a token behaves like one that was used up.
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
    // An empty text is no prefix match either; the comparison takes the whole token.
    EXPECT_FALSE(tokens.frontIs(""));
    tokens.popFront();
    tokens.popFront();
    // With no token left, front() would throw, while frontIs answers false, even for the empty
    // text below.
    EXPECT_FALSE(tokens.frontIs(";"));
    EXPECT_FALSE(tokens.frontIs(""));
}

TEST(TokenList, CopiesAreConsumedIndependently) {
    TokenList original = tokenize("a b c ;");
    original.popFront();
    // The copy starts at the original's current front, "b", and from here on pops on either list
    // leave the other as it was.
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
// Within a statement (a handler that tokenizes a text of its own), the
// tokens are the same as outside one, and the session's room for them is
// given back to it.
TEST(Tokenize, WithinAStatementGivesTheSameTokens) {
    Session session;
    const SessionScope scope(session);
    EXPECT_EQ(bracketed(tokenize("X <-  A\t* B ;")), "[X][<-][A][*][B][;]");
    EXPECT_EQ(bracketed(tokenize("SHOW Food ;")), "[SHOW][Food][;]");
    EXPECT_GE(session.scratch.spareTokens.capacity(), 3U);
}

class DisplayTokenList : public testing::CapturedOutput {};

// takeOutput also empties the stream, so the second comparison sees the second call alone: an
// empty list still gets its header.
TEST_F(DisplayTokenList, WritesAHeaderThenOneTokenALine) {
    displayTokenList(tokenize("SHOW Food ;"));
    EXPECT_EQ(takeOutput(), "TokenList: \nSHOW\nFood\n;\n");
    displayTokenList(TokenList());
    EXPECT_EQ(takeOutput(), "TokenList: \n");
}

}  // namespace
}  // namespace dbms
