// What the statement handlers leave of their token lists, and how the
// dispatcher runs them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/TokenList.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::column;
using testing::registryOf;

// No newline ends this text, so what is written next follows on the same line: SHOW of an unknown
// name runs straight into the display of Meals, and with an empty registry a lone "\n" comes after
// it.
const char* const kNotFound = "FAILURE TO FIND: could not locate a Relation with this name.";
// The dispatcher writes this one, not the handlers: called directly, a handler that runs out of
// tokens throws StatementIncomplete and writes nothing.
const char* const kIncomplete = "Syntax error! The statement ends before it is complete.\n";

std::string bracketed(const TokenList& tokens) {
    std::string text;
    for (const std::string& token : tokens.remaining()) text += "[" + token + "]";
    return text;
}

// The dispatcher writes this before it runs the handler of a keyword, so cases that call a handler
// directly expect no echo.
std::string echo(const std::string& keyword) {
    return "\nPassing the following arguments to dbEngine: \nCommand: " + keyword + "\n";
}

// Meals: id (INTEGER), dish (VARCHAR 20), holding (1, Ribs).
void addMeals(DBEngine& engine) {
    engine.createTable("Meals", {column("id", {"1"}, "INTEGER"), Attribute("dish", "VARCHAR", false, 20)});
    engine.getTableFromName("Meals").getAttributeByName("dish").addCell("Ribs");
}

const std::string kMealsDisplay =
    "--------------------------\nMeals\n"
    "-------------\nid\nINTEGER\n\n1\n-------------\n"
    "-------------\ndish\nVARCHAR(20)\n\nRibs\n-------------\n"
    "--------------------------\n";

using Handler = TokenList (*)(TokenList, DBEngine&);

// One direct call of a handler with what is expected of it. tokens is the statement without its
// keyword, or the whole line for query; remaining is in the form of bracketed(), and registry in
// that of registryOf(), where (1,Ribs) is one tuple and a blank separates two relations.
struct HandlerCase {
    const char* handler;
    Handler run;
    std::string tokens;
    std::string remaining;
    std::string output;
    std::string registry;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HandlerCase. The first case is printed as showCMD(Meals ;) and not as raw bytes.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.handler << "CMD(" << c.tokens << ")"; }

class HandlerResult : public CapturedOutput, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerResult, ReturnsWhatItLeavesOfItsList) {
    const HandlerCase& c = GetParam();
    DBEngine engine;
    addMeals(engine);
    TokenList left = c.run(tokenize(c.tokens), engine);
    EXPECT_EQ(bracketed(left), c.remaining);
    EXPECT_EQ(takeOutput(), c.output);
    // The registry is compared also where an error is expected: a handler may report a problem and
    // still act, as close does for "Meals a b ;", which removes Meals.
    EXPECT_EQ(registryOf(engine), c.registry);
}

const std::string kMeals = "Meals[id,dish](1,Ribs)";

// SHOW leaves the name on its list, and CLOSE takes it off. One extra token passes SHOW without a
// report; two give "Syntax error!", and the relation is shown all the same. A comma may be
// misplaced: ( 2 "Soup" , ) inserts the same tuple as ( 2 , "Soup" ). Meals * Meals joins the
// attribute lists, 2 + 2 = 4, and pairs the tuples, 1 * 1 = 1. X <- Meals, with no operator, still
// registers its name, as X[]; in the last case an empty result puts a second Meals beside the
// first.
INSTANTIATE_TEST_SUITE_P(
    Statements, HandlerResult,
    ::testing::Values(
        HandlerCase{"show", showCMD, "Meals ;", "[Meals][;]", kMealsDisplay, kMeals},
        HandlerCase{"show", showCMD, "Meals extra ;", "[Meals][extra][;]", kMealsDisplay, kMeals},
        HandlerCase{"show", showCMD, "Meals a b ;", "[Meals][a][b][;]", "Syntax error!\n" + kMealsDisplay, kMeals},
        HandlerCase{"show", showCMD, "meals ;", "[meals][;]", kNotFound + kMealsDisplay, kMeals},
        HandlerCase{"show", showCMD, ";", "[;]", kNotFound + kMealsDisplay, kMeals},
        HandlerCase{"close", closeCMD, "Meals ;", "[;]", "", ""},
        HandlerCase{"close", closeCMD, "Nothing ;", "[;]", "", kMeals},
        HandlerCase{"close", closeCMD, "Meals a b ;", "[a][b][;]", "Syntax error!\n", ""},
        HandlerCase{"create", createCMD, "TABLE T ( a INTEGER , b VARCHAR(4) ) ;", "[;]", "", kMeals + " T[a,b]"},
        HandlerCase{"create", createCMD, "TABLE T ( a INTEGER b VARCHAR(4) ) PRIMARY KEY ( b a ) ;", "[)][;]", "",
                    kMeals + " T[a,b]"},
        HandlerCase{"create", createCMD, "TABLE T ( ) junk ;", "[junk][;]", "", kMeals + " T[]"},
        HandlerCase{"create", createCMD, "INDEX x ;", "[INDEX][x][;]", "Syntax error! 1\n", kMeals},
        HandlerCase{"create", createCMD, "TABLE T a INTEGER ;", "[a][INTEGER][;]", "Syntax error! 2\n", kMeals},
        HandlerCase{"insert", insertCMD, "INTO Meals VALUES FROM ( 2 , \"Soup\" ) ;", "[;]", "",
                    "Meals[id,dish](1,Ribs)(2,Soup)"},
        HandlerCase{"insert", insertCMD, "INTO Meals VALUES FROM ( 2 \"Soup\" , ) extra ;", "[extra][;]", "",
                    "Meals[id,dish](1,Ribs)(2,Soup)"},
        HandlerCase{"insert", insertCMD, "INTO Other VALUES FROM ( 2 , \"Soup\" ) ;", "[;]", kNotFound, kMeals},
        HandlerCase{"insert", insertCMD, "Meals VALUES FROM ( 7 ) ;", "[Meals][VALUES][FROM][(][7][)][;]",
                    "Syntax error! 1\n", kMeals},
        HandlerCase{"insert", insertCMD, "INTO Meals VALUES ( 7 ) ;", "[VALUES][(][7][)][;]", "Syntax error! 2\n",
                    kMeals},
        HandlerCase{"insert", insertCMD, "INTO Meals VALUES FROM 7 ;", "[7][;]", "Syntax error! 3\nSyntax error! 2\n",
                    kMeals},
        HandlerCase{"insert", insertCMD, "INTO Meals VALUES FROM RELATION x ;", "[x][;]", "Not yet implemented.\n",
                    kMeals},
        HandlerCase{"update", updateCMD, "Meals SET ( dish = \"Waffles\" , id = 2 ) ;", "[)][;]", "", kMeals},
        HandlerCase{"update", updateCMD, "Meals SET ( dish \"Waffles\" ) ;", "[)][;]",
                    "Syntax error! 2\nSyntax error! 2\n", kMeals},
        HandlerCase{"update", updateCMD, "Meals SET dish = 1 ;", "[dish][=][1][;]", "", kMeals},
        HandlerCase{"update", updateCMD, "Meals ( dish = 1 ) ;", "[(][dish][=][1][)][;]", "Syntax error! 1\n", kMeals},
        HandlerCase{"delete", deleteCMD, "FROM Meals WHERE ( id = 1 ) ;", "[Meals][WHERE][(][id][=][1][)][;]", "",
                    kMeals},
        HandlerCase{"delete", deleteCMD, "Meals ;", "[Meals][;]", "Syntax error!\n", kMeals},
        HandlerCase{"query", query, "X <- Meals + Meals - D ;", "[;]", "", kMeals + " X[id,dish](1,Ribs)"},
        HandlerCase{"query", query, "X <- Meals * Meals ;", "[;]", "", kMeals + " X[id,dish,id,dish](1,Ribs,1,Ribs)"},
        HandlerCase{"query", query, "X <- Meals + ( Meals ) ;", "[;]",
                    "Failure to union: the relations are not union-compatible.\nreturning the first relation.\n",
                    kMeals + " X[id,dish](1,Ribs)"},
        HandlerCase{"query", query, "X <- Meals * ( Meals ) ;", "[;]", "", kMeals + " X[id,dish]"},
        HandlerCase{"query", query, "X <- Meals ;", "[;]", "", kMeals + " X[]"},
        HandlerCase{"query", query, "X <- select Meals ;", "[;]", "", kMeals + " X[]"},
        HandlerCase{"query", query, "X <- ;", "[;]", "", kMeals + " X[]"},
        HandlerCase{"query", query, "Meals <- Meals * Nothing ;", "[;]", "", kMeals + " Meals[]"}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) {
        // GoogleTest needs unique names made of letters, digits and underscores. The handler name
        // repeats, so the index is added: the sixth case is close5.
        return std::string(info.param.handler) + std::to_string(info.index);
    });

class IncompleteStatement : public CapturedOutput {};

TEST_F(IncompleteStatement, ReadingPastTheEndThrowsStatementIncompleteAndChangesNothing) {
    struct Case {
        Handler run;
        const char* tokens;
    };
    // The ";" does not stop a handler from reading on: it is taken like another token, and the
    // exception comes once the list is empty. The last case has no ";" at all: after FROM nothing
    // is left.
    const Case cases[] = {
        {createCMD, "TABLE ;"},
        {createCMD, "TABLE T ( a INTEGER ;"},
        {createCMD, "TABLE T ( a INTEGER ) PRIMARY KEY ( a ;"},
        {updateCMD, ";"},
        {updateCMD, "Meals SET ( dish = 1 ;"},
        // The ";" is taken as the value of id; dish has none.
        {insertCMD, "INTO Meals VALUES FROM ( ;"},
        {deleteCMD, "FROM"},
    };
    for (const Case& c : cases) {
        DBEngine engine;
        addMeals(engine);
        EXPECT_THROW(c.run(tokenize(c.tokens), engine), StatementIncomplete) << c.tokens;
        EXPECT_EQ(takeOutput(), "") << c.tokens;
        // In the third case the attribute list of T is complete and just the key list breaks off,
        // yet T must not be registered: CREATE has to read its statement to the end before it
        // changes the registry.
        EXPECT_EQ(registryOf(engine), "Meals[id,dish](1,Ribs)") << c.tokens;
    }
}

class Dispatcher : public CapturedOutput {
protected:
    void SetUp() override {
        CapturedOutput::SetUp();
        addMeals(engine);
    }

    // The status of the RunEnd that parse throws, or -1 when the run goes on.
    int run(const std::string& line) {
        try {
            parse(line, engine);
        } catch (const RunEnd& end) {
            return end.status();
        }
        return -1;
    }

    // One engine serves all the lines of a test, so history and registry build up over its cases;
    // the next test gets a new fixture and a new engine.
    DBEngine engine;
};

TEST_F(Dispatcher, StatementsThatEndTheRunThrowRunEndWithTheirStatus) {
    struct Case {
        const char* line;
        int status;
        std::string output;
    };
    // A line whose first token is no keyword and whose second is not exactly "<-" ends the run
    // with 1 and gets no echo. The failing INSERTs are echoed first, then their values are tested:
    // "1" is a quoted string for the INTEGER attribute, Soup an unquoted word for the VARCHAR, and
    // three values are one too many for two attributes.
    const Case cases[] = {
        {"EXIT ;", 0, echo("EXIT")},
        {"EXIT now ;", 0, echo("EXIT")},
        {"show Meals ;", 1, "Not a valid command or query.\n"},
        {";", 1, "Not a valid command or query.\n"},
        {"Meals Meals ;", 1, "Not a valid command or query.\n"},
        {"X < Meals ;", 1, "Not a valid command or query.\n"},
        {"X <-- Meals ;", 1, "Not a valid command or query.\n"},
        {"INSERT INTO Meals VALUES FROM ( \"1\" , \"Soup\" ) ;", 1,
         echo("INSERT") +
             "Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\nVARCHAR(20)\n"},
        {"INSERT INTO Meals VALUES FROM ( 2 , Soup ) ;", 1,
         echo("INSERT") +
             "Incorrect type matching. Tried to insert integer.\nThe values should be: INTEGER\nVARCHAR(20)\n"},
        {"INSERT INTO Meals VALUES FROM ( 2 , \"Soup\" , 3 ) ;", 1,
         echo("INSERT") + "Too many values trying to be inserted. Only insert 2 values.The values should be: INTEGER\n"
                          "VARCHAR(20)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.status) << c.line;
        EXPECT_EQ(takeOutput(), c.output) << c.line;
        // The line goes into the history before it is run, so it is found there even though parse
        // threw.
        EXPECT_EQ(engine.viewCommands().back(), c.line);
    }
    EXPECT_EQ(registryOf(engine), "Meals[id,dish](1,Ribs)");
}

TEST_F(Dispatcher, ExitCmdEndsTheRunWithStatusZeroWhateverFollows) {
    try {
        exitCMD(tokenize("anything at all"), engine);
        FAIL() << "exitCMD returned";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.status(), 0);
    }
}

TEST_F(Dispatcher, StatementsThatDoNotEndTheRun) {
    struct Case {
        std::string line;
        std::string output;
    };
    // The test for the ";" token comes before the one for the keyword: "show food" is merely
    // reported, while "show Meals ;" would end the run. Tab and "\r" count as blanks. "SHOW <-
    // Meals * Meals ;" is run as SHOW and not as a query, since its first token is a keyword: it
    // looks for a relation named "<-", finds none and shows the first one.
    const Case cases[] = {
        {"EXIT", "ERROR! missing semicolon \n"},
        {"SHOW Meals;", "ERROR! missing semicolon \n"},
        {"show food", "ERROR! missing semicolon \n"},
        {"", ""},
        {" \t ", ""},
        {"SHOW\tMeals  ;\r", echo("SHOW") + kMealsDisplay},
        {"SHOW <- Meals * Meals ;", echo("SHOW") + "Syntax error!\n" + kNotFound + kMealsDisplay},
        {"CREATE TABLE ;", echo("CREATE") + kIncomplete},
        {"X <- Meals * Meals ;", "Passing query to dbEngine.\n"},
        {"DELETE FROM Meals ;", echo("DELETE")},
        {"UPDATE Meals SET ( id = 2 ) ;", echo("UPDATE")},
    };
    std::vector<std::string> history;
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), -1) << c.line;
        EXPECT_EQ(takeOutput(), c.output) << c.line;
        history.push_back(c.line);
    }
    EXPECT_EQ(testing::linesOf(engine.viewCommands()), history);
    EXPECT_EQ(registryOf(engine), "Meals[id,dish](1,Ribs) X[id,dish,id,dish](1,Ribs,1,Ribs)");
}

TEST_F(Dispatcher, AnEmptyRegistryLeavesShowAndInsertWithNothingToUse) {
    engine.deleteRelation("Meals");
    EXPECT_EQ(run("SHOW Meals ;"), -1);
    EXPECT_EQ(takeOutput(), echo("SHOW") + kNotFound + "\n");
    // While Meals is registered, this line ends the run, as its second value is missing. With no
    // relation to test the values against, it is merely reported.
    EXPECT_EQ(run("INSERT INTO Meals VALUES FROM ( 1 ) ;"), -1);
    EXPECT_EQ(takeOutput(), echo("INSERT") + kNotFound + "\n");
    EXPECT_EQ(registryOf(engine), "");
}

// A fresh directory for database files, removed afterwards.
class DatabaseFiles : public Dispatcher {
protected:
    void SetUp() override {
        Dispatcher::SetUp();
        // A fatal failure inside create() returns from create() alone. The macro makes SetUp
        // return too, and GoogleTest then skips the test body, which needs the directory.
        ASSERT_NO_FATAL_FAILURE(scratch.create("dbms-unit"));
    }

    static std::string read(const std::string& name) { return testing::contentOf(name + ".txt"); }

    testing::ScratchDirectory scratch;
};

TEST_F(DatabaseFiles, SaveDropsTheNameAndOpenReturnsItsListUnchanged) {
    const std::string db = scratch.at("db");
    for (const char* line : {"CREATE TABLE T ( a INTEGER ) ;", "INSERT INTO T VALUES FROM ( 5 ) ;", "SHOW T ;"}) {
        // The lines are recorded but not run, so engine has no relation T. That the file holds
        // them all the same shows that SAVE writes the history, not the registry.
        engine.storeCommands(line);
    }
    engine.storeCommands("SAVE " + db + " ;");
    EXPECT_EQ(bracketed(saveCMD(tokenize(db + " ;"), engine)), "[;]");
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(read(db), "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 5 ) ;\n");

    // The extra token is reported and the file is written all the same: the
    // line added since the first SAVE is in it.
    engine.storeCommands("INSERT INTO T VALUES FROM ( 6 ) ;");
    engine.storeCommands("SAVE " + db + " extra ;");
    EXPECT_EQ(bracketed(saveCMD(tokenize(db + " extra ;"), engine)), "[extra][;]");
    EXPECT_EQ(takeOutput(), "Syntax error!\n");
    EXPECT_EQ(read(db),
              "CREATE TABLE T ( a INTEGER ) ;\nINSERT INTO T VALUES FROM ( 5 ) ;\nINSERT INTO T VALUES FROM ( 6 ) ;\n");

    // OPEN runs the lines of the file like typed ones, so a new engine gets one echo for each of
    // the three, the tuples 5 and 6, and the lines as its own history.
    DBEngine fresh;
    EXPECT_EQ(bracketed(openCMD(tokenize(db + " ;"), fresh)), "[" + db + "][;]");
    EXPECT_EQ(takeOutput(), echo("CREATE") + echo("INSERT") + echo("INSERT"));
    EXPECT_EQ(registryOf(fresh), "T[a](5)(6)");
    EXPECT_EQ(testing::linesOf(fresh.viewCommands()),
              (std::vector<std::string>{"CREATE TABLE T ( a INTEGER ) ;", "INSERT INTO T VALUES FROM ( 5 ) ;",
                                        "INSERT INTO T VALUES FROM ( 6 ) ;"}));
}

TEST_F(DatabaseFiles, OpenOfAMissingFileWritesOnlyTheSyntaxErrorOfItsExtraTokensAndReturnsItsList) {
    const std::string missing = scratch.at("missing");
    EXPECT_EQ(bracketed(openCMD(tokenize(missing + " x y ;"), engine)), "[" + missing + "][x][y][;]");
    EXPECT_EQ(takeOutput(), "Syntax error!\n");
    EXPECT_EQ(registryOf(engine), "Meals[id,dish](1,Ribs)");
}

// A name that holds a NUL byte names no file, also when what comes before the
// NUL names one: OPEN replays nothing of it, and SAVE fails and leaves it as
// it was.
TEST_F(DatabaseFiles, ANameWithANulByteNamesNoFile) {
    // The file is named db, without ".txt": a name cut at its NUL byte would lose the ".txt" added
    // behind it and lead to just this file.
    const std::string file = scratch.at("db");
    const std::string content = "CREATE TABLE Z ( a INTEGER ) ;\n";
    std::ofstream(file, std::ios::binary) << content;
    // A literal "\0" would be read as an empty C string; this constructor makes a string of one
    // NUL byte.
    const std::string name = file + std::string(1, '\0') + "x";
    EXPECT_EQ(bracketed(openCMD(tokenize(name + " ;"), engine)), "[" + name + "][;]");
    EXPECT_EQ(takeOutput(), "");
    EXPECT_EQ(registryOf(engine), "Meals[id,dish](1,Ribs)");

    engine.storeCommands("SHOW Meals ;");
    engine.storeCommands("SAVE db ;");
    saveCMD(tokenize(name + " ;"), engine);
    EXPECT_TRUE(engine.hasFailedSave());
    EXPECT_EQ(testing::contentOf(file), content);
    // Nor may the name be cut first and the ".txt" added after, which would create db.txt.
    EXPECT_FALSE(std::filesystem::exists(file + ".txt"));
}

}  // namespace
}  // namespace dbms
