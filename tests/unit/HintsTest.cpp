// The table of messages and hints, the guesses that hints make, and the check
// that decides whether a line typed at a terminal would end the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/Hints.h"
#include "parser/detail/InsertCheck.h"

namespace dbms {
namespace {

using testing::CapturedOutput;

// Collects standard error, and turns hints on, for the duration of a test.
class Hinting : public CapturedOutput {
protected:
    std::string takeError() { return error_.take(); }

    // The session of the hints reported outside a statement.
    Session session;

private:
    testing::CapturedError error_;
    SessionScope scope_{session};
};

TEST(HintTable, EveryProblemHasAHintAndEveryPlaceholderAWord) {
    // The enumerators are visited by number, which needs them to run from 0 without gaps and
    // WouldEndRun to be the last; a problem added behind it would not be tested.
    for (int k = 0; k <= static_cast<int>(Problem::WouldEndRun); ++k) {
        auto problem = static_cast<Problem>(k);
        // Six words have to be enough for the hint with the most placeholders; one with a seventh
        // would keep its "{" and fail below. The words are digits, so a "{" in the result can come
        // from nowhere but the table.
        std::string hint = hintText(problem, {"1", "2", "3", "4", "5", "6"});
        EXPECT_FALSE(hint.empty()) << "problem " << k;
        EXPECT_EQ(hint.find('{'), std::string::npos) << "problem " << k << ": " << hint;
        // A message gets one word, such as the 3 in "Only insert 3 values."; a second placeholder
        // would keep its "{".
        EXPECT_EQ(messageText(problem, {"1"}).find('{'), std::string::npos) << "problem " << k;
    }
}

TEST_F(Hinting, OffTheTerminalAReportIsTheMessageAloneAndAtItTheHintFollowsOnStandardError) {
    report(Problem::InsertValuesFrom, {"VALUE"});
    report(Problem::InsertTooMany, {"3", "Meals", "id INTEGER", "x"});
    EXPECT_EQ(takeOutput(), "Syntax error! 2\nToo many values trying to be inserted. Only insert 3 values.");
    EXPECT_EQ(takeError(), "");

    session.setHints(true);
    report(Problem::InsertValuesFrom, {"VALUE"});
    EXPECT_EQ(takeOutput(), "Syntax error! 2\n");
    EXPECT_EQ(takeError(), "dbms: hint: INSERT expects VALUES FROM ( ... ) after the relation name; found \"VALUE\"\n");
}

// A token quoted in a hint is the person's bytes: a control byte (an arrow
// key's escape sequence typed without the line editor) is shown as \xNN.
TEST_F(Hinting, ControlBytesOfATokenAreShownPrintable) {
    session.setHints(true);
    report(Problem::MissingSemicolon, {"Food\033[D\x7f"});
    takeOutput();
    EXPECT_EQ(takeError(),
              "dbms: hint: a statement ends with the token \";\" after a blank; this line ends with "
              "\"Food\\x1b[D\\x7f\"\n");
}

// Every message of every handler that goes on with the run, each followed
// by the hint that names what was wrong.
TEST_F(Hinting, EveryMessageOfEveryHandlerIsFollowedByItsHint) {
    DBEngine engine;
    parse("CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;", engine);
    takeOutput();
    session.setHints(true);
    struct Case {
        const char* line;
        const char* hint;
    };
    const Case cases[] = {
        {"SHOW Meals", "a statement ends with the token \";\" after a blank; this line ends with \"Meals\""},
        {"SHOW Meals;", "the \";\" is glued to \"Meals;\": put a blank before it, so that \";\" is a token of its own"},
        // Every glued token of the line at once, a type such as VARCHAR(20) not among them.
        {"INSERT INTO Meals VALUES FROM (5, \"Barbara\" );",
         "\"(5,\" and \");\" are glued to punctuation: every token, \"(\", \",\", \")\" and \";\" included, needs "
         "blanks "
         "around it"},
        {"CREATE TABLE T ( a VARCHAR(20)) ;",
         "the tokens ran out before the statement was complete; CREATE is written CREATE TABLE name ( attribute "
         "type , ... ) PRIMARY KEY ( attribute , ... ) ;. Also, \"VARCHAR(20))\" is glued to punctuation: every token, "
         "\"(\", \",\", \")\" and \";\" included, needs blanks "
         "around it"},
        {"CREATE TABLE T ( a int ) ;",
         "the integer type is written INTEGER, in upper case; found \"int\" for attribute a"},
        {"CREATE TABLE T ( a Integer ) ;",
         "the integer type is written INTEGER, in upper case; found \"Integer\" for attribute a"},
        {"CREATE INDEX x ;", "CREATE expects TABLE after it; found \"INDEX\""},
        {"CREATE TABLE T a INTEGER ;", "CREATE TABLE expects \"(\" after the relation name \"T\"; found \"a\""},
        {"CREATE TABLE ( a INTEGER ) ;",
         "CREATE TABLE expects the relation name before \"(\"; found \"(\" where the name goes"},
        {"CREATE TABLE T ( a VARCHAR ) ;",
         "attribute a needs a length as a number in parentheses, as in VARCHAR(20); found \"VARCHAR\""},
        {"CREATE TABLE T ( a ;",
         "the tokens ran out before the statement was complete; CREATE is written CREATE TABLE name ( attribute "
         "type , ... ) PRIMARY KEY ( attribute , ... ) ;"},
        {"INSERT Meals VALUES FROM ( 7 ) ;", "INSERT expects INTO after it; found \"Meals\""},
        {"INSERT INTO Meals VALUE FROM ( 7 ) ;",
         "INSERT expects VALUES FROM ( ... ) after the relation name; found \"VALUE\""},
        {"INSERT INTO Meals VALUES FROM (7 ) ;",
         "INSERT expects \"(\" after VALUES FROM; found \"(7\"; the \"(\" must stand apart, with blanks around it"},
        {"INSERT INTO Meals VALUES FROM (7, \"Soup\" ) ;",
         "INSERT expects \"(\" after VALUES FROM; found \"(7,\"; the \"(\" must stand apart, with blanks around it"},
        {"INSERT INTO Meals VALUE FROM ( 7, \"Soup\" ) ;",
         "INSERT expects VALUES FROM ( ... ) after the relation name; found \"VALUE\". Also, \"7,\" is glued to "
         "punctuation: every token, \"(\", \",\", \")\" and \";\" included, needs blanks around it"},

        {"INSERT INTO Meals VALUES FROM RELATION x ;",
         "VALUES FROM RELATION is not available; give the values as VALUES FROM ( value , ... )"},
        {"INSERT INTO Meal VALUES FROM ( 7 , \"Soup\" ) ;",
         "no relation is named \"Meal\" (did you mean Meals?); nothing is inserted"},
        {"SHOW Meal ;",
         "no relation is named \"Meal\" (did you mean Meals?); the first relation, Meals, is shown instead"},
        {"SHOW Meals a b ;",
         "SHOW takes one name before \";\" (SHOW name ;); it runs with \"Meals\", and \"a\" and what follows are "
         "ignored"},
        {"CLOSE X a b ;",
         "CLOSE takes one name before \";\" (CLOSE name ;); it runs with \"X\", and \"a\" and what follows are "
         "ignored"},
        {"OPEN none a ;",
         "OPEN takes one name before \";\" (OPEN name ;); it runs with \"none\", and \"a\" and what follows are "
         "ignored"},
        {"UPDATE Meals id = 1 ;", "UPDATE expects SET after the relation name \"Meals\"; found \"id\""},
        {"UPDATE Meals SET ( id 1 = 2 ) ;", "UPDATE expects \"=\" after the attribute name \"id\"; found \"1\""},
        {"DELETE Meals ;", "DELETE expects FROM after it; found \"Meals\""},
        {"X <- Meals + Nothing ;",
         "\"Nothing\" names no relation (the relations are Meals), so X was registered empty"},
        {"X <- Meals x Meals ;",
         "a query expects \"+\", \"-\" or \"*\" after Meals; found \"x\", so X was registered empty"},
        {"X <- Meals+Meals ;",
         "\"Meals+Meals\" names no relation: the operator must stand apart, as in R + S; so X was registered empty"},
        {"X <- ;", "the query has no expression after \"<-\", so X was registered empty (no attributes, no tuples)"},
    };
    for (const Case& c : cases) {
        parseLine(c.line, engine, session);
        std::string error = takeError();
        // A hint after a message that ends within a line starts on a line of its own.
        if (!error.empty() && error.front() == '\n') error.erase(0, 1);
        // The hint comes first; a report of the statement's own (OPEN of a missing file) may follow.
        EXPECT_EQ(error.substr(0, error.find('\n') + 1), std::string("dbms: hint: ") + c.hint + "\n") << c.line;
    }
    takeOutput();

    // OPEN of a name that has ".txt" already: the failure, then what was meant.
    parseLine("OPEN none.txt ;", engine, session);
    EXPECT_EQ(takeError(),
              "dbms: cannot open none.txt.txt: No such file or directory\n"
              "dbms: hint: OPEN adds \".txt\" to the name it is given: OPEN none ; opens none.txt\n");
    takeOutput();
}

TEST(HintGuesses, AMistypedKeywordIsNamedAndAnyOtherWordIsNot) {
    // SHWO, INSRET and EXTI have two neighbouring letters swapped, CRATE lacks one letter, and
    // Close differs in case alone. HELP and Food are too far from the keywords, and X and the
    // empty word get no guess either; "" stands for none.
    const std::pair<const char*, const char*> cases[] = {
        {"SHWO", "SHOW"}, {"INSRET", "INSERT"}, {"CRATE", "CREATE"}, {"EXTI", "EXIT"}, {"Close", "CLOSE"},
        {"HELP", ""},     {"Food", ""},         {"X", ""},           {"", ""},
    };
    for (const auto& [word, keyword] : cases) EXPECT_EQ(nearestKeyword(word), keyword) << word;
}

TEST(HintGuesses, AMissingNameGetsTheCloseNamesOrElseAllOfThem) {
    DBEngine engine;
    EXPECT_EQ(nearNames(engine, "Food"), "the registry is empty");
    engine.createTable("Food");
    engine.createTable("MoarFood");
    // A second relation named Food is registered, yet the list below names Food once.
    engine.createTable("Food");
    EXPECT_EQ(nearNames(engine, "Fod"), "did you mean Food?");
    EXPECT_EQ(nearNames(engine, "food"), "did you mean Food?");
    EXPECT_EQ(nearNames(engine, "Drinks"), "the relations are Food, MoarFood");
}

// Names of hundreds of kilobytes, as pasted at the terminal: a slip is still
// found, and the comparison takes time in proportion to the names, not to
// the product of their lengths (found by fuzz/fuzz_session.cpp: a 4 KB name
// beside a 128 KB one took 4 GB and over a minute).
TEST(HintGuesses, LongNamesAreComparedWithinTheSlipsAllowed) {
    DBEngine engine;
    const std::string longName(200000, 'w');
    engine.createTable(longName);
    engine.createTable("Food");
    std::string slip = longName;
    slip[100000] = 'v';
    EXPECT_EQ(nearNames(engine, slip), "did you mean " + longName + "?");
    std::string swapped = longName;
    swapped[5] = 'x';
    // All letters but the "x" are "w", so the swap just moves the "x" from index 5 to 6. Cut by
    // substr(1), the name is one letter short and has one wrong letter: two slips, still near
    // enough.
    std::swap(swapped[5], swapped[6]);
    EXPECT_EQ(nearNames(engine, swapped.substr(1)), "did you mean " + longName + "?");
    // The lengths alone differ by 195904 letters, more than the slips allowed, so the names are
    // listed instead. Food, though created second, comes first in the list.
    EXPECT_EQ(nearNames(engine, std::string(4096, 'w')), "the relations are Food, " + longName);
    // Four letters too many are beyond the slips allowed, even in a name this long.
    EXPECT_EQ(nearNames(engine, longName + "wwww"), "the relations are Food, " + longName);
    // The longest keywords have six letters, so a word of 1048576 can be near none of them.
    EXPECT_EQ(nearestKeyword(std::string(1 << 20, 'S')), "");
}

// The line editor holds back a line exactly when running it ends the run:
// the check and the statement must agree on every INSERT.
class EndsRun : public CapturedOutput {
protected:
    void SetUp() override {
        CapturedOutput::SetUp();
        parse("CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;", engine);
        parse("CREATE TABLE Empty ( ) ;", engine);
        takeOutput();
    }
    DBEngine engine;
    Session session;
};

TEST_F(EndsRun, TheCheckOfALineAgreesWithRunningIt) {
    // No expected result stands beside the lines: what running a line does is the expectation, so
    // a new line can simply be added. They run on one engine, and what the earlier ones insert
    // stays. The two INSERTs into Nothing test the fallback to the first relation: 7 fits the id
    // of Meals, while "7" in quotes does not and ends the run, although no relation has the name.
    const char* lines[] = {
        "INSERT INTO Meals VALUES FROM ( 7 , \"Soup\" ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 \"Soup\" , ) ;",
        "INSERT INTO Meals VALUES FROM ( \"7\" , \"Soup\" ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 , Soup ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 , \"Soup\" , 8 ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 , \"Soup\" ;",
        "INSERT INTO Meals VALUES FROM ( 7 , ;",
        "INSERT INTO Meals VALUES FROM ( ;",
        "INSERT INTO Meals VALUES FROM 7 ;",
        "INSERT INTO Meals VALUES ( 7 ) ;",
        "INSERT INTO Meals VALUES FROM RELATION x ;",
        "INSERT INTO Nothing VALUES FROM ( 7 , \"Soup\" ) ;",
        "INSERT INTO Nothing VALUES FROM ( \"7\" , \"Soup\" ) ;",
        "INSERT INTO Empty VALUES FROM ( ) ;",
        "INSERT INTO Empty VALUES FROM ( 1 ) ;",
        "INSERT INTO ;",
        "INSERT Meals VALUES FROM ( \"7\" ) ;",
        "INSERT INTO Meals VALUES FROM ( 7 , \"Soup\" )",
        "show Meals ;",
        "SHWO Meals ;",
        ";",
        "Meals Meals ;",
        "X <- Meals + Nothing ;",
        "SHOW Meals ;",
        "",
    };
    for (const char* line : lines) {
        // The state is noted before the check and compared after it, because the check must leave
        // output, registry and history alone. It has to come before parse, which changes the
        // engine and may throw.
        const std::size_t history = engine.viewCommands().size();
        const std::string registry = testing::registryOf(engine);
        const std::string why = whyLineEndsRun(line, engine);
        EXPECT_EQ(takeOutput(), "") << "the check wrote output for " << line;
        EXPECT_EQ(testing::registryOf(engine), registry) << "the check changed the registry for " << line;
        EXPECT_EQ(engine.viewCommands().size(), history) << line;

        bool ended = false;
        try {
            parse(line, engine);
        } catch (const RunEnd& end) {
            // The check is about runs that end with status 1. EXIT ends the run with 0 and is
            // recognised by lineExits instead.
            ended = end.status() == 1;
        }
        takeOutput();
        // Fails both for a run that ended without a reason given and for a reason given for a line
        // that goes on; the printed reason tells which.
        EXPECT_EQ(!why.empty(), ended) << line << ": " << why;
    }
}

TEST_F(EndsRun, TheReasonNamesTheValueTheAttributeAndWhatItsTypeWants) {
    // Values are matched to attributes in order: 7 fits id INTEGER, so the first to fail is Soup.
    EXPECT_EQ(whyLineEndsRun("INSERT INTO Meals VALUES FROM ( 7 , Soup ) ;", engine),
              "the value Soup for attribute dish (VARCHAR(20)) needs double quotes, as in \"Soup\"");
    // The ")" itself is read as the value of dish, which is how the missing value is noticed.
    EXPECT_EQ(whyLineEndsRun("INSERT INTO Meals VALUES FROM ( 7 ) ;", engine),
              "a value is missing: \")\" stands where attribute dish (VARCHAR(20)) wants its value; Meals takes 2 "
              "values (id INTEGER, dish VARCHAR(20))");
    // An unknown relation does not end the run when the values fit the first relation, as 7 and
    // "Soup" fit Meals.
    EXPECT_EQ(whyLineEndsRun("INSERT INTO Meal VALUES FROM ( 7 , \"Soup\" ) ;", engine), "");
    // "show" equals a keyword but for its case, so the reason names that keyword; "help" below is
    // near none, so the keywords are listed.
    EXPECT_EQ(whyLineEndsRun("show Meals ;", engine),
              "\"show\" is not a statement keyword (keywords are upper case: SHOW)");
    EXPECT_EQ(whyLineEndsRun("help ;", engine),
              "\"help\" is not a statement: man dbms describes the statements (INSERT, CREATE, DELETE, UPDATE, SHOW, "
              "EXIT, OPEN, SAVE, CLOSE), and EXIT ; ends the session");
    // A name that none has, near one that exists: the values go to the first relation, and the hint says so.
    EXPECT_EQ(whyLineEndsRun("INSERT INTO Meal VALUES FROM ( 7 , 8 ) ;", engine),
              "no relation is named \"Meal\" (did you mean Meals?), so the values are tested against Meals, the first "
              "relation: the value 8 for attribute dish (VARCHAR(20)) needs double quotes, as in \"8\"");
    // A value with a blank is two tokens.
    EXPECT_EQ(
        whyLineEndsRun("INSERT INTO Meals VALUES FROM ( 7 , \"Grace Hopper\" ) ;", engine),
        "Meals takes 2 values (id INTEGER, dish VARCHAR(20)); found \"Hopper\"\" where the \")\" after the last of "
        "them belongs. A value cannot hold a blank: \"Grace Hopper\" was read as the two tokens \"\"Grace\" and "
        "\"Hopper\"\"");
    // Here too ";" has to be a token of its own: "EXIT" and "EXIT;" do not end the session. Blanks
    // before EXIT and words after it do not matter.
    EXPECT_TRUE(lineExits("EXIT ;"));
    EXPECT_TRUE(lineExits("  EXIT now ;"));
    EXPECT_FALSE(lineExits("EXIT"));
    EXPECT_FALSE(lineExits("EXIT;"));
    EXPECT_FALSE(lineExits("exit ;"));
}

TEST_F(EndsRun, UnsavedWorkCountsStatementsSinceTheLastSaveOtherThanShowSaveAndExit) {
    EXPECT_EQ(unsavedStatements(engine, session), 2u);
    parseLine("SHOW Meals ;", engine, session);
    parseLine("", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), 2u);
    parseLine("X <- Meals * Meals ;", engine, session);
    parseLine("CLOSE X ;", engine, session);
    // A line without its ";" did nothing, so it is no work, whatever it begins with.
    parseLine("SHOW Meals", engine, session);
    parseLine("CREATE TABLE T ( a INTEGER );", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), 4u);
    // A SAVE that fails leaves the count; one that succeeds clears it.
    parseLine("SAVE no/such/directory/db ;", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), 4u);
    EXPECT_FALSE(engine.hasSaved());
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.create("dbms-unsaved"));
    parseLine("SAVE " + scratch.at("db") + " ;", engine, session);
    EXPECT_TRUE(engine.hasSaved());
    EXPECT_EQ(unsavedStatements(engine, session), 0u);
    parseLine("EXIT", engine, session);
    parseLine("INSERT INTO Meals VALUES FROM ( 1 , \"Soup\" ) ;", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), 1u);
    takeOutput();
}

// A line without its ";" runs nothing: why, as its hint says; a word typed
// alone to leave or for help is answered, not told to add the ";" (quit ;
// would end the run). Any other line did not fail this way.
TEST(LinesThatDidNotRun, TheReasonIsTheHintAndLeaveWordsAreAnswered) {
    EXPECT_EQ(whyLineDidNotRun("SHOW Food"),
              "a statement ends with the token \";\" after a blank; this line ends with \"Food\"");
    for (const char* word : {"exit", "quit", ".quit", "\\q", "help", "QUIT", "  Exit  "}) {
        const std::string why = whyLineDidNotRun(word);
        EXPECT_NE(why.find("is not a statement: EXIT ; leaves; man dbms describes every statement"), std::string::npos)
            << word << ": " << why;
    }
    EXPECT_EQ(whyLineDidNotRun("quit now"),
              "a statement ends with the token \";\" after a blank; this line ends with \"now\"");
    for (const char* line : {"SHOW Food ;", "", " \t", "quit ;", "PRIMARY KEY ( a ) ;"}) {
        EXPECT_EQ(whyLineDidNotRun(line), "") << line;
    }
    // The rest of a statement split over two lines begins none.
    EXPECT_TRUE(lineIsNoStatement("PRIMARY KEY ( a ) ;"));
    EXPECT_TRUE(lineIsNoStatement("show Food ;"));
    for (const char* line : {"SHOW Food ;", "X <- A + B ;", "CREATE TABLE X ( a INTEGER )", "", "INSERT ;"}) {
        EXPECT_FALSE(lineIsNoStatement(line)) << line;
    }
}

// What a run ending loses: the statements typed, not an OPEN (failed or not)
// nor the lines it replayed, which are in their file, at any depth.
TEST_F(EndsRun, UnsavedWorkLeavesOutOpenAndTheLinesItReplayed) {
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.create("dbms-unsaved-open"));
    std::ofstream(scratch.at("three.txt")) << "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 1 ) ;\n"
                                           << "OPEN " << scratch.at("one") << " ;\n";
    std::ofstream(scratch.at("one.txt")) << "CREATE TABLE U ( a INTEGER ) ;\n";
    const std::size_t typed = unsavedStatements(engine, session);
    parseLine("OPEN " + scratch.at("nosuch") + " ;", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), typed);
    parseLine("OPEN " + scratch.at("three") + " ;", engine, session);
    EXPECT_TRUE(engine.isRelation("U"));
    EXPECT_EQ(unsavedStatements(engine, session), typed);
    parseLine("INSERT INTO T VALUES FROM ( 2 ) ;", engine, session);
    parseLine("OPEN " + scratch.at("one") + " ;", engine, session);
    parseLine("CLOSE U ;", engine, session);
    EXPECT_EQ(unsavedStatements(engine, session), typed + 2);
    takeOutput();
}

}  // namespace
}  // namespace dbms
