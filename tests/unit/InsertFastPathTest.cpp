// The plain form of INSERT (parser/detail/InsertFastPath.cpp) against the general
// path of the dispatcher and insertCMD: every line, well formed or odd, must
// write the same bytes, end the run alike and leave the same relations.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/InsertFastPath.h"
#include "parser/detail/PlainInsertHead.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// What running lines on a fresh engine gave: the output followed by the
// display of every relation after them, and the status of a statement that
// ended the run (-1 when none did).
struct Outcome {
    std::string output;
    int status = -1;
    // Compares the output first and then the status, so two runs are equal only if they printed
    // the same bytes and ended the same way.
    bool operator==(const Outcome&) const = default;
};

void addRelations(DBEngine& engine) {
    engine.createTable("T", {Attribute("id", "INTEGER", true, 0), Attribute("a", "VARCHAR", false, 20),
                             Attribute("b", "VARCHAR", false, 12)});
    engine.createTable("Words", {Attribute("w", "VARCHAR(20)", false)});
    engine.createTable("Pair", {Attribute("x", "INTEGER", false, 0), Attribute("y", "INTEGER", false, 0)});
    engine.createTable("Empty");
    // A name that starts as another does, and one too long for the head of
    // a line to be kept (parser/detail/PlainInsertHead.h).
    engine.createTable("TT", {Attribute("x", "INTEGER", false, 0), Attribute("y", "VARCHAR", false, 20)});
    engine.createTable("ARelationWithAVeryLongName", {Attribute("x", "INTEGER", false, 0)});
    // Two relations of one name, which every INSERT of the name reaches.
    engine.createTable("Twice", {Attribute("x", "INTEGER", false, 0)});
    engine.createTable("Twice", {Attribute("x", "INTEGER", false, 0), Attribute("y", "INTEGER", false, 0)});
}

// Runs lines through parseLine in one session (which takes the plain form
// where it can, and compares each line with the head of the plain one before
// it), or, when general, through the dispatcher alone, as parse did before
// the plain form.
Outcome run(const std::vector<std::string>& lines, bool general) {
    std::ostringstream captured;
    Outcome outcome;
    {
        OutputRedirect redirect(captured);
        RunEndCatcher catcher;
        DBEngine engine;
        addRelations(engine);
        Session session;
        try {
            for (const std::string& line : lines) {
                if (general) {
                    engine.storeCommands(line);
                    par_line(tokenize(line), engine);
                } else {
                    parseLine(line, engine, session);
                }
            }
        } catch (const RunEnd& end) {
            outcome.status = end.status();
        }
        for (const Relation& relation : engine.getRelations()) relation.display();
    }
    outcome.output = captured.str();
    return outcome;
}

// Each path gets its own engine through run. The brackets around each line in the failure message
// make a blank, tab or carriage return at its ends noticeable.
void expectSame(const std::vector<std::string>& lines) {
    const Outcome fast = run(lines, false);
    const Outcome general = run(lines, true);
    std::string shown;
    for (const std::string& line : lines) shown += "[" + line + "]\n";
    EXPECT_EQ(fast, general) << shown;
}

// The return value of insertPlainForm says whether it took the line. A refused line still has to
// go down the general path, so a refusal must leave no trace: no output and no row in T.
TEST(InsertFastPath, TakesThePlainFormAndNothingElse) {
    struct Case {
        const char* line;
        bool plain;
    };
    // The second line lacks two commas and has a spare one, yet is plain. The refused lines each
    // depart in one respect, such as a blank after the semicolon, a tab or a doubled blank between
    // tokens, a quoted integer, a missing value, or a name that no relation or two relations have.
    const Case cases[] = {
        {R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) ;)", true},
        {R"(INSERT INTO T VALUES FROM ( 7 "Pancakes" "Syrup" , ) ;)", true},
        {R"(INSERT INTO Empty VALUES FROM ( ) ;)", true},
        {R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) ; )", false},
        {R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) junk ;)", false},
        {R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) ;)"
         "\r",
         false},
        {"INSERT INTO T VALUES FROM ( 7 ,\t\"Pancakes\" , \"Syrup\" ) ;", false},
        {R"(INSERT INTO T VALUES FROM ( 7 ,  "Pancakes" , "Syrup" ) ;)", false},
        {R"(INSERT INTO T VALUES FROM ( "7" , "Pancakes" , "Syrup" ) ;)", false},
        {R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" ) ;)", false},
        {R"(INSERT INTO Nowhere VALUES FROM ( 7 ) ;)", false},
        {R"(INSERT INTO Twice VALUES FROM ( 7 ) ;)", false},
    };
    for (const Case& c : cases) {
        std::ostringstream captured;
        OutputRedirect redirect(captured);
        DBEngine engine;
        addRelations(engine);
        // As the command history holds it: with room to read past its end.
        const std::string padded = std::string(c.line) + std::string(64, '\0');
        // The view points into padded but has the length of the line alone, so the 64 zero bytes
        // are readable memory behind it and not part of its text.
        EXPECT_EQ(insertPlainForm(std::string_view(padded.data(), std::string_view(c.line).size()), engine), c.plain)
            << c.line;
        if (!c.plain) {
            EXPECT_EQ(captured.str(), "") << c.line;
            EXPECT_EQ(engine.findTable("T")->getRowCount(), 0) << c.line;
        }
    }
}

// Odd lines, made by changing a plain one at random: the separators, the
// commas, the quotes, the values and what ends the line.
std::string oddLine(std::mt19937_64& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const char* names[] = {"T",     "T",     "T",       "Pair", "Pair", "Words",
                           "Empty", "Twice", "Nowhere", "t",    "TT",   "ARelationWithAVeryLongName"};
    std::vector<std::string> tokens = {pick(40) == 0 ? "Insert" : "INSERT", pick(30) == 0 ? "INTO," : "INTO",
                                       names[pick(std::size(names))],       pick(30) == 0 ? "VALUE" : "VALUES",
                                       pick(30) == 0 ? "FROM(" : "FROM",    pick(30) == 0 ? "RELATION" : "("};
    const std::size_t values = pick(5);
    for (std::size_t k = 0; k < values; ++k) {
        std::string value;
        switch (pick(14)) {
            case 0:
                value = std::to_string(random() % 100000);
                break;
            case 1:
                value = "\"\"";
                break;
            case 2:
                value = "\"";
                break;
            case 3:
                value = "\"in\"side\"";
                break;
            case 4:
                value = "\"open";
                break;
            case 5:
                value = "\"" + std::string(5000, 'x') + "\"";
                break;
            case 6:
                value = "\"" + std::string(pick(40), 'w') + "\",";
                break;
            case 7:
                value = std::to_string(pick(100)) + ",";
                break;
            case 8:
                value = ")";
                break;
            case 9:
                value = ",";
                break;
            case 10:
                value = ",\"glued\"";
                break;
            case 11:
                value = "," + std::to_string(pick(100));
                break;
            default:
                value = "\"" + std::string(1 + pick(20), static_cast<char>('a' + pick(26))) + "\"";
                break;
        }
        tokens.push_back(value);
        if (pick(3) != 0) tokens.push_back(",");
    }
    switch (pick(8)) {
        case 0:
            break;
        case 1:
            tokens.push_back(")x");
            break;
        case 2:
            tokens.push_back("junk");
            [[fallthrough]];
        default:
            tokens.push_back(")");
    }
    if (pick(10) != 0) tokens.push_back(pick(20) == 0 ? ";;" : ";");
    const char* separators[] = {" ", " ", " ", " ", " ", " ", "  ", "\t", "\v", "\f", "\r"};
    std::string line = pick(20) == 0 ? " " : "";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        line += tokens[i];
        if (i + 1 < tokens.size()) line += pick(8) == 0 ? separators[pick(std::size(separators))] : " ";
    }
    switch (pick(15)) {
        case 0:
            line += "\r";
            break;
        case 1:
            line += " ";
            break;
        case 2:
            line += "\t";
            break;
        default:
            break;
    }
    return line;
}

TEST(InsertFastPath, OddLinesDoWhatTheGeneralPathDoes) {
    // The fixed seed gives the same sequence of random numbers in each run, so a failing round
    // comes back when the test is repeated.
    std::mt19937_64 random(20261225);
    for (int round = 0; round < 3000; ++round) {
        // A few plain lines, then an odd one, which may end the run.
        std::vector<std::string> lines;
        for (int i = 0; i < 3; ++i) lines.push_back(oddLine(random));
        // This well formed line comes after the three odd ones. If none of them ended the run, it
        // shows that both paths left an engine that takes the next row alike.
        lines.emplace_back(R"(INSERT INTO T VALUES FROM ( 1 , "after" , "it" ) ;)");
        expectSame(lines);
        // Stops at the first round that differs, so the log holds one set of lines rather than
        // thousands.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(InsertFastPath, PlainLinesDoWhatTheGeneralPathDoes) {
    std::vector<std::string> lines = {
        R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) ;)",
        R"(INSERT INTO T VALUES FROM ( -3 "" "x" , ) ;)",
        R"(INSERT INTO T VALUES FROM ( 7, "glued", "commas" ) ;)",
        R"(INSERT INTO T VALUES FROM ( abc , "in"side" , "open ) ;)",
        R"(INSERT INTO Words VALUES FROM ( "twenty-one-characters" ) ;)",
        R"(INSERT INTO Pair VALUES FROM ( 1 ,55 ) ;)",
        R"(INSERT INTO Pair VALUES FROM ( , , 2 ) ;)",
        "INSERT INTO Words VALUES FROM ( \")\" ) ;",
        R"(INSERT INTO Empty VALUES FROM ( ) ;)",
        "INSERT INTO Words VALUES FROM ( \"" + std::string(100000, 'y') + "\" ) ;",
    };
    // The ids run from 0 to 1999 and so repeat the 7 of the first line, which both paths must
    // treat alike.
    for (int i = 0; i < 2000; ++i)
        lines.push_back(R"(INSERT INTO T VALUES FROM ( )" + std::to_string(i) + R"( , "a" , "b" ) ;)");
    // All lines share one engine per path, so each one meets the rows of those before it.
    expectSame(lines);
}

// After a plain line, lines whose first bytes are that line's head but
// which go on otherwise, or stop short, or differ within the head.
TEST(InsertFastPath, LinesAfterAPlainOneAreReadByTheirOwnBytes) {
    const std::string plain = R"(INSERT INTO T VALUES FROM ( 7 , "Pancakes" , "Syrup" ) ;)";
    const std::string followers[] = {
        "INSERT INTO T VALUES FROM ( ",
        "INSERT INTO T VALUES FROM (",
        R"(INSERT INTO T VALUES FROM ( 8 , "a" ) ;)",
        R"(INSERT INTO T VALUES FROM ( "8" , "a" , "b" ) ;)",
        R"(INSERT INTO T VALUES FROM (  8 , "a" , "b" ) ;)",
        R"(INSERT INTO TT VALUES FROM ( 8 , "a" ) ;)",
        R"(INSERT INTO T  VALUES FROM ( 8 , "a" , "b" ) ;)",
        R"(INSERT INTO T VALUES FROM ( 8 , "a" , "b" ) ;)",
        R"(INSERT INTO t VALUES FROM ( 8 , "a" , "b" ) ;)",
        R"(INSERT INTO ARelationWithAVeryLongName VALUES FROM ( 9 ) ;)",
        R"(INSERT INTO ARelationWithAVeryLongName VALUES FROM ( "9" ) ;)",
    };
    // Statements that change which relation the name of a kept head names.
    const std::string changes[] = {
        "CREATE TABLE T ( id INTEGER , a VARCHAR(20) , b VARCHAR(20) ) ;",
        "CLOSE T ;",
        "T <- T + T ;",
        "TT <- T ;",
        "CLOSE TT ;",
        R"(INSERT INTO T VALUES FROM  ( 8 , "general" , "path" ) ;)",
    };
    for (const std::string& change : changes) {
        expectSame({plain, change, plain, plain});
        expectSame({plain, "CLOSE T ;", change, plain});
    }
    for (const std::string& follower : followers) {
        expectSame({plain, follower, plain});
        expectSame({R"(INSERT INTO TT VALUES FROM ( 1 , "x" ) ;)", follower});
        expectSame({R"(INSERT INTO ARelationWithAVeryLongName VALUES FROM ( 1 ) ;)", follower, follower});
    }
}

// The kept head against a byte-by-byte compare, at every size a head can
// have and with a difference at every place of it.
TEST(PlainInsertHead, StartsALineExactlyWhenEveryByteOfItIsTheLines) {
    for (std::size_t size = PlainInsertHead::kMinSize; size <= PlainInsertHead::kMaxSize; ++size) {
        std::string head;
        for (std::size_t k = 0; k < size; ++k) head += static_cast<char>('A' + k % 26);
        PlainInsertHead kept;
        kept.keep(head);
        const std::string line = head + " 1 ) ;";
        EXPECT_EQ(kept.sizeIn(line), size);
        EXPECT_EQ(kept.sizeIn(std::string_view(line).substr(0, size - 1)), 0U) << size;
        for (std::size_t at = 0; at < line.size(); ++at) {
            std::string changed = line;
            changed[at] = '~';
            EXPECT_EQ(kept.sizeIn(changed), at < size ? 0 : size) << size << " " << at;
        }
    }
    PlainInsertHead tooLong;
    tooLong.keep(std::string(PlainInsertHead::kMaxSize + 1, 'x'));
    EXPECT_EQ(tooLong.sizeIn(std::string(100, 'x')), 0U);
}

}  // namespace
}  // namespace dbms
