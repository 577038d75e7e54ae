// The verdict of readInsert against what the statement then does: the check
// at the terminal asks the verdict whether a line ends the run, and insertCMD
// acts on it, so each verdict must match the run of its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/InsertCheck.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The cases below are written for this shape of T: an unquoted value for id, then a quoted one for
// a.
void addRelations(DBEngine& engine) {
    engine.createTable("T", {Attribute("id", "INTEGER", true, 0), Attribute("a", "VARCHAR", false, 20)});
    engine.createTable("Empty");
}

struct LineRun {
    std::string output;
    // Stays -1 when no RunEnd arrives, which keeps a line that ran through apart from one that
    // ended the run with status 0 or 1.
    int status = -1;
    int rowsOfT = 0;
    // The texts of the last row of T, one for each attribute in the relation's order; empty when T
    // is absent or has no rows.
    std::vector<std::string> lastOfT;
};

// The engine is new and sees this line alone, so a row found in T afterwards was put there by it.
LineRun runLine(const std::string& line, bool withRelations) {
    std::ostringstream captured;
    LineRun run;
    OutputRedirect redirect(captured);
    RunEndCatcher catcher;
    DBEngine engine;
    if (withRelations) addRelations(engine);
    try {
        parse(line, engine);
    } catch (const RunEnd& end) {
        run.status = end.status();
    }
    // Without relations the lookup gives null, and a T without rows would make the index rowsOfT -
    // 1 negative; both cases keep the defaults.
    if (const Relation* t = engine.findTable("T"); t != nullptr && t->getRowCount() != 0) {
        run.rowsOfT = t->getRowCount();
        for (const Attribute& attribute : t->viewAttributes()) run.lastOfT.push_back(attribute[run.rowsOfT - 1]);
    }
    run.output = captured.str();
    return run;
}

TEST(InsertVerdict, EveryVerdictIsWhatTheStatementDoes) {
    using Kind = InsertVerdict::Kind;
    struct Case {
        const char* line;
        Kind kind;
    };
    // The kinds hold for an engine with the relations. Values are taken by position: in "( ) , "x"
    // )" the first parenthesis stands where id is due and counts as its value, "x" goes to a, and
    // the second parenthesis closes the list. In "( 1 ;" the semicolon falls to a and is rejected
    // for having no quotes.
    const Case cases[] = {
        {"INSERT INTO T VALUES FROM ( 1 , \"x\" ) ;", Kind::Accepted},
        {"INSERT INTO T VALUES FROM ( 1 \"x\" ) ;", Kind::Accepted},
        {"INSERT INTO T VALUES FROM ( 1 , \"a\"b\"c ) ;", Kind::Accepted},
        {"INSERT  INTO\tT VALUES FROM ( -7 , \"\" ) ;", Kind::Accepted},
        {"INSERT INTO T VALUES FROM ( \"1\" , \"x\" ) ;", Kind::RejectedString},
        {"INSERT INTO T VALUES FROM ( 1 , x ) ;", Kind::RejectedInteger},
        {"INSERT INTO T VALUES FROM ( 1 , ) ;", Kind::RejectedInteger},
        {"INSERT INTO T VALUES FROM ( 1 , \"x\" , 2 ) ;", Kind::RejectedTooMany},
        {"INSERT INTO T VALUES FROM ( 1 , \"x\" ;", Kind::RejectedTooMany},
        {"INSERT INTO T VALUES FROM ( ) , \"x\" ) ;", Kind::Accepted},
        {"INSERT INTO T VALUES FROM ( ) , \"x\" 3 ) ;", Kind::RejectedTooMany},
        {"INSERT INTO Nowhere VALUES FROM ( 1 , \"x\" ) ;", Kind::Accepted},
        {"INSERT INTO Nowhere VALUES FROM ( \"1\" , \"x\" ) ;", Kind::RejectedString},
        {"INSERT INTO Empty VALUES FROM ( ) ;", Kind::Accepted},
        {"INSERT INTO Empty VALUES FROM ( 1 ) ;", Kind::RejectedTooMany},
        {"INSERT ONTO T VALUES FROM ( 1 , \"x\" ) ;", Kind::NoInto},
        {"INSERT INTO T VALUE FROM ( 1 , \"x\" ) ;", Kind::NoValuesFrom},
        {"INSERT INTO T VALUES FORM ( 1 , \"x\" ) ;", Kind::NoValuesFrom},
        {"INSERT INTO T VALUES FROM (1 , \"x\" ) ;", Kind::NoParenthesis},
        {"INSERT INTO T VALUES FROM RELATION T ;", Kind::FromRelation},
        {"INSERT INTO T VALUES FROM ( 1 ;", Kind::RejectedInteger},
        {"INSERT INTO T ;", Kind::NoValuesFrom},
        {"INSERT INTO T VALUES FROM ;", Kind::NoParenthesis},
        {"INSERT INTO T VALUES FROM ( ;", Kind::Incomplete},
        {"INSERT INTO ;", Kind::Incomplete},
    };
    for (const Case& c : cases) {
        // The second pass has no relation to find, so the kind in the table need not apply. What
        // must still hold is that the verdict agrees with the run.
        for (const bool withRelations : {true, false}) {
            SCOPED_TRACE(std::string(c.line) + (withRelations ? "" : " (no relations)"));
            DBEngine engine;
            if (withRelations) addRelations(engine);
            TokenList tokens = tokenize(c.line);
            // readInsert is given the tokens after the word INSERT, so the first one is dropped
            // here.
            tokens.popFront();
            std::vector<std::string_view> values;
            const InsertVerdict verdict = readInsert(tokens, engine, values);
            // The line runs on a separate engine inside runLine, so the verdict and the statement
            // cannot influence each other.
            const LineRun run = runLine(c.line, withRelations);

            if (withRelations) {
                EXPECT_EQ(verdict.kind, c.kind);
            }
            // An equality and not an implication: a verdict that ends the run needs status 1, and
            // one that does not must not have it.
            EXPECT_EQ(verdict.endsRun(), run.status == 1);
            const bool lookupFailed = run.output.find(DBEngine::kLookupFailure) != std::string::npos;
            // The lookup message has to appear exactly when the verdict found no relation, also
            // for lines rejected on other grounds.
            EXPECT_EQ(!verdict.found, lookupFailed);
            // A row is due in T only if the line was accepted, its relation exists and that
            // relation is T. An accepted line for Nowhere or Empty belongs to the other branch,
            // where T must stay without rows.
            if (verdict.kind == Kind::Accepted && verdict.found && verdict.name == "T") {
                // An ASSERT, because comparing the last row makes sense only once the row is
                // there.
                ASSERT_EQ(run.rowsOfT, 1);
                EXPECT_EQ(std::vector<std::string>(verdict.values.begin(), verdict.values.end()), run.lastOfT);
            } else {
                EXPECT_EQ(run.rowsOfT, 0);
            }
        }
    }
}

}  // namespace
}  // namespace dbms
