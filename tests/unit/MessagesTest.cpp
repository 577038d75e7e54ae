// The catalogue of messages, its placeholders, and the hints keyed to it.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "parser/detail/InsertFastPath.h"
#include "store/io/Messages.h"
#include "store/io/RoomText.h"

namespace dbms {
namespace {

// What is wrong with the placeholders of text: "" when every brace belongs
// to a placeholder {1} to {9} and, when numbered is set, they run from {1}
// with none left out (a word given for a number skipped would be lost).
std::string placeholderFault(std::string_view text, bool numbered) {
    std::set<int> numbers;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{' && text[i] != '}') continue;
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
            numbers.insert(text[i + 1] - '0');
            i += 2;
            continue;
        }
        return "a brace that belongs to no placeholder, at " + std::to_string(i);
    }
    int expected = 1;
    for (int number : numbers) {
        if (numbered && number != expected) return "placeholder " + std::to_string(expected) + " is missing";
        ++expected;
    }
    return "";
}

TEST(MessageCatalogue, EveryIdentifierHasATextOfItsOwnWithPlaceholdersFromOne) {
    std::set<std::string_view> texts;
    for (std::size_t k = 0; k < kMessageCount; ++k) {
        const auto id = static_cast<Message>(k);
        const std::string_view text = textOf(id);
        EXPECT_FALSE(text.empty()) << "message " << k;
        // Two identifiers of one text would be one message typed twice.
        EXPECT_TRUE(texts.insert(text).second) << "message " << k << " repeats \"" << text << "\"";
        EXPECT_EQ(placeholderFault(text, true), "") << "message " << k << ": " << text;
    }
}

TEST(MessageCatalogue, FillingPutsEachWordInItsPlaceAndLeavesOtherBracesAlone) {
    struct Case {
        std::string_view pattern;
        Words words;
        std::string_view filled;
    };
    const Case cases[] = {
        {"cannot open {1}: {2}", {"a.txt", "No such file"}, "cannot open a.txt: No such file"},
        {"{2} before {1}", {"one", "two"}, "two before one"},
        {"{1} and {1}", {"x"}, "x and x"},
        // A placeholder without a word is left empty; a word without one is not written.
        {"only {1} values.{2}", {"3"}, "only 3 values."},
        {"no placeholders", {"unused"}, "no placeholders"},
        // A word is written as it is, braces and all, and not filled again.
        {"name {1}", {"{2}"}, "name {2}"},
        {"{0} {x} {1", {"a"}, "{0} {x} {1"},
        {"ends with {1}", {"it"}, "ends with it"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fillText(c.pattern, c.words), c.filled) << c.pattern;
}

TEST(MessageCatalogue, TheEchoMadeAtCompileTimeIsTheOneFilledAtRunTime) {
    EXPECT_EQ(kInsertEcho, fillText(Message::CommandEcho, {"INSERT"}));
    // The same filler, run at run time, for another word.
    constexpr std::size_t kSize = fillTo(textOf(Message::CommandEcho), {"SHOW"}, nullptr);
    EXPECT_EQ(fixedText<kSize>(Message::CommandEcho, {"SHOW"}).view(), fillText(Message::CommandEcho, {"SHOW"}));
}

// The messages written when memory has run out are filled into room set
// aside: a message that fits is written whole after the ones before it; one
// that does not is left out whole, and the text says it was cut.
TEST(MessageCatalogue, TextInRoomSetAsideIsFilledWholeOrMarkedCut) {
    const std::string whole = fillText(Message::LinesReplayedKept, {"12"});
    std::string room(whole.size() + 3, '#');
    RoomText text(room.data(), room.size());
    const NumberText twelve(12);
    text.fill(Message::LinesReplayedKept, {twelve.view()});
    EXPECT_EQ(text.view(), whole);
    EXPECT_FALSE(text.cut());
    text.fill(Message::LinesReplayedKept, {"3"});
    EXPECT_EQ(text.view(), whole);
    EXPECT_TRUE(text.cut());
    EXPECT_EQ(room.substr(whole.size()), "###");
}

TEST(HintTable, EveryHintIsKeyedToAMessageOfTheCatalogueOrToNone) {
    std::set<std::size_t> explained;
    for (std::size_t k = 0; k < kProblemCount; ++k) {
        const auto problem = static_cast<Problem>(k);
        // Hints of one statement share its words, so a hint may skip some of them.
        EXPECT_EQ(placeholderFault(hintPattern(problem), false), "") << "problem " << k << ": " << hintPattern(problem);
        const std::optional<Message> message = messageOf(problem);
        if (!message) {
            EXPECT_EQ(messageText(problem, {"1"}), "") << "problem " << k;
            continue;
        }
        ASSERT_LT(static_cast<std::size_t>(*message), kMessageCount) << "problem " << k << " names no message";
        explained.insert(static_cast<std::size_t>(*message));
        EXPECT_EQ(messageText(problem, {"1", "2"}), fillText(*message, {"1", "2"})) << "problem " << k;
    }
    // The messages that statements report through the table are there to be explained.
    for (Message message : {Message::MissingSemicolon, Message::InvalidStatement, Message::LookupFailure,
                            Message::UnionIncompatible, Message::DiffIncompatible, Message::InsertTooMany}) {
        EXPECT_TRUE(explained.contains(static_cast<std::size_t>(message))) << textOf(message);
    }
}

// Collects standard error besides standard output.
class KeyedHints : public testing::CapturedOutput {
protected:
    std::string takeError() { return error_.take(); }
    // Runs line, with hints on or off, in a fresh database of two
    // relations; what it wrote to standard output.
    std::string run(const std::string& line, bool hints) {
        DBEngine engine;
        parse("CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;", engine);
        parse("CREATE TABLE Other ( name VARCHAR(10) ) ;", engine);
        takeOutput();
        Session session;
        session.setHints(hints);
        try {
            parseLine(line, engine, session);
        } catch (const RunEnd&) {
            // A rejected INSERT ends the run after its message.
        }
        return takeOutput();
    }

private:
    testing::CapturedError error_;
};

// A message written away from report() (by the dispatcher's own path, the
// store, or INSERT's rejection) must be the one its hint is keyed to, and
// hints must not change standard output.
TEST_F(KeyedHints, WhatTheStatementWritesIsTheMessageItsHintExplains) {
    struct Case {
        const char* line;
        Problem problem;
    };
    const Case cases[] = {
        {"SHOW Meals", Problem::MissingSemicolon},
        {"SHOW Meal ;", Problem::ShowNotFound},
        {"INSERT INTO Meal VALUES FROM ( 7 , \"Soup\" ) ;", Problem::InsertNotFound},
        {"X <- Meals + Other ;", Problem::QueryUnionIncompatible},
        {"X <- Meals - Other ;", Problem::QueryDiffIncompatible},
        {"INSERT INTO Meals VALUES FROM ( \"7\" , \"Soup\" ) ;", Problem::InsertString},
        {"INSERT INTO Meals VALUES FROM ( 7 , 8 ) ;", Problem::InsertInteger},
    };
    for (const Case& c : cases) {
        const std::string plain = run(c.line, false);
        EXPECT_EQ(takeError(), "") << c.line;
        const std::optional<Message> message = messageOf(c.problem);
        ASSERT_TRUE(message.has_value()) << c.line;
        EXPECT_NE(plain.find(textOf(*message)), std::string::npos) << c.line << " wrote " << plain;

        EXPECT_EQ(run(c.line, true), plain) << c.line;
        const std::string hint = takeError();
        const std::string_view pattern = hintPattern(c.problem);
        const std::string_view fixedHead = pattern.substr(0, pattern.find('{'));
        EXPECT_EQ(hint.rfind("dbms: hint: ", 0), 0U) << c.line << ": " << hint;
        EXPECT_NE(hint.find(fixedHead), std::string::npos) << c.line << ": " << hint;
    }
}

}  // namespace
}  // namespace dbms
