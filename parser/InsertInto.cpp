// INSERT INTO name VALUES FROM ( value [,] ... ) ;
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "parser/detail/InsertCheck.h"
#include "parser/detail/QuotedValue.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Runs INSERT in two stages: the tokens are first read into a verdict without touching the engine,
// and only then does insertCMD act on that verdict. readInsert wraps readInto and turns running
// out of tokens into a verdict of its own, so the reading stage reports every outcome the same
// way. The values are views of the statement's tokens, held in a vector that belongs to the
// session, so the token list must outlive their use. A value of the wrong kind, or one too many,
// ends the whole run through rejectRun, while the other failures only print a report.
bool startsWithQuote(std::string_view token) { return !token.empty() && token.front() == '"'; }

// The message, the type listing and then the hint, which explains both.
[[noreturn]] void rejectRun(const InsertVerdict& verdict) {
    const Diagnosis rejection = rejectionOf(verdict);
    std::ostream& os = out();
    os << messageText(rejection) << kText<Message::ValuesShouldBe>;
    for (const Attribute& attribute : verdict.relation->viewAttributes()) os << attribute.getTypeLine() << '\n';
    hint(rejection);
    // The status has to be set first, because endRun does not return. parseLine records the line
    // for a run that ends with status 1.
    currentSession().setStatus(StatementStatus::Rejected);
    endRun(1);
}

// Reads the statement into verdict up to the first token that decides it;
// throws StatementIncomplete where the tokens run out, with verdict as far
// as it got. Inlined into readInsert: it is the body of every INSERT.
[[gnu::always_inline]] inline void readInto(InsertVerdict& verdict, TokenList& tokens, const DBEngine& engine,
                                            std::vector<std::string_view>& values) {
    using Kind = InsertVerdict::Kind;
    // The kind starts as Accepted, so a path that never calls this leaves the statement accepted.
    auto fail = [&](Kind kind, std::string_view token) {
        verdict.kind = kind;
        verdict.token = token;
    };
    if (!sameText(tokens.front(), "INTO")) return fail(Kind::NoInto, tokens.front());
    tokens.popFront();

    // The token list keeps its text while the handler runs.
    const std::string_view name = tokens.front();
    verdict.name = name;
    // The values are tested against this relation; they go only to relations called name.
    const Relation* relation = engine.findTable(name);
    // An unknown name does not stop the reading: the values are still checked against the first
    // relation, so a bad value ends the run even when the name is wrong.
    if (relation == nullptr) {
        verdict.found = false;
        relation = engine.firstTable();
        if (relation == nullptr) return fail(Kind::NoRelations, name);
    }
    verdict.relation = relation;
    tokens.popFront();

    // The second token is looked at only once the first has matched, and the token reported is the
    // first that differs: for VALUES INTO that is INTO.
    if (!sameText(tokens.front(), "VALUES") || !sameText(tokens.at(1), "FROM")) {
        return fail(Kind::NoValuesFrom, sameText(tokens.front(), "VALUES") ? tokens.at(1) : tokens.front());
    }
    tokens.popFront();
    tokens.popFront();

    if (sameText(tokens.front(), "(")) {
        tokens.popFront();
        const std::vector<Attribute>& attributes = relation->viewAttributes();
        // Entries left by an earlier INSERT may remain here. They do no harm, since acceptance
        // requires the loop below to have overwritten each one.
        if (values.size() != attributes.size()) values.resize(attributes.size());
        // The values are read in place, and taken off the list together.
        const std::span<const std::string_view> rest = tokens.rest();
        // valueTokens counts the tokens before the one at fault, so rejectionOf can walk the same
        // values again from firstValue.
        auto reject = [&](Kind kind, std::size_t attribute, std::string_view token, std::size_t valueTokens) {
            fail(kind, token);
            verdict.attribute = attribute;
            verdict.firstValue = rest.data();
            verdict.valueTokens = valueTokens;
        };
        std::size_t at = 0;
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            // The span is indexed directly, so its end has to be tested here before each value.
            if (at == rest.size()) throwStatementIncomplete();
            const std::string_view token = rest[at++];
            if (attributes[k].isInteger()) {
                if (startsWithQuote(token)) return reject(Kind::RejectedString, k, token, at - 1);
                values[k] = token;
            } else {
                if (!startsWithQuote(token)) return reject(Kind::RejectedInteger, k, token, at - 1);
                values[k] = unquoted(token);
            }
            // The comma is optional and at most one is skipped. For two attributes and the tokens
            // 5 , "Ann" ) the index goes 0, 2, 3 and stops at the parenthesis.
            if (at < rest.size() && sameText(rest[at], ",")) ++at;
        }
        tokens.drop(at);
        if (!sameText(tokens.front(), ")")) {
            return reject(Kind::RejectedTooMany, attributes.size(), tokens.front(), at);
        }
        verdict.values = values;
        tokens.popFront();
        return;
    }
    if (sameText(tokens.front(), "RELATION")) {
        tokens.popFront();
        return fail(Kind::FromRelation, "RELATION");
    }
    fail(Kind::NoParenthesis, tokens.front());
}

}  // namespace

// Requires a verdict whose endsRun() is true: only then are the relation and the token at fault
// certain to be set for this use.
Diagnosis rejectionOf(const InsertVerdict& verdict) {
    using Kind = InsertVerdict::Kind;
    const Relation& relation = *verdict.relation;
    const std::string name = relation.getTableName();
    const std::string count = std::to_string(relation.viewAttributes().size());
    std::string token(verdict.token);
    if (verdict.kind == Kind::RejectedTooMany) {
        // The value tokens again, as the reader took them: each value, and a "," after it.
        std::size_t closeTakenBy = std::string::npos;
        std::string_view lastValue;
        const std::string_view* next = verdict.firstValue;
        const std::string_view* const end = next + verdict.valueTokens;
        for (std::size_t k = 0; next != end; ++k) {
            // An INTEGER attribute takes any token without a leading quote, even a parenthesis.
            // With two INTEGER attributes and ( 5 ) ; the ")" becomes value 1, and the ";" after
            // it is then reported as one too many.
            if (*next == ")" && closeTakenBy == std::string::npos) closeTakenBy = k;
            lastValue = *next++;
            if (next != end && *next == ",") ++next;
        }
        if (closeTakenBy != std::string::npos) {
            const Attribute& taker = relation.viewAttributes()[closeTakenBy];
            return {Problem::InsertValueTaken,
                    {count, name, attributeList(relation), taker.getName() + " (" + taker.getTypeLine() + ")"}};
        }
        if (token == ";") {
            // With ( 5 , 7) ; where 7) is one token, the list looks unclosed because the last
            // value holds the parenthesis.
            std::string glued = lastValue.size() > 1 && lastValue.back() == ')'
                                    ? "; the \")\" is glued to " + std::string(lastValue) + ", and must stand apart"
                                    : "";
            return {Problem::InsertUnclosed, {count, name, attributeList(relation), glued}};
        }
        return {Problem::InsertTooMany, {count, name, attributeList(relation), token}};
    }
    const Attribute& attribute = relation.viewAttributes()[verdict.attribute];
    if (verdict.kind == Kind::RejectedString) {
        return {Problem::InsertString, {token, attribute.getName(), attribute.getTypeLine()}};
    }
    // The list ended where a quoted value was due, so the hint speaks of a missing value. The
    // string case above cannot meet these tokens, as its token starts with a quote.
    if (token == ")" || token == ";") {
        return {Problem::InsertMissingValue,
                {attribute.getName(), attribute.getTypeLine(), name, count, attributeList(relation), token}};
    }
    return {Problem::InsertInteger, {token, attribute.getName(), attribute.getTypeLine()}};
}

InsertVerdict readInsert(TokenList& tokens, const DBEngine& engine, std::vector<std::string_view>& values) {
    InsertVerdict verdict;
    try {
        readInto(verdict, tokens, engine, values);
    } catch (const StatementIncomplete&) {
        // Only the kind changes. What was already read stays, so a name that was not found is
        // still reported before the statement is called incomplete.
        verdict.kind = InsertVerdict::Kind::Incomplete;
    }
    return verdict;
}

TokenList insertCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    using Kind = InsertVerdict::Kind;
    if (!inSession()) [[unlikely]]
        return runAlone(insertCMD, std::move(tokens), engine);
    // The values as views of their tokens, in room kept from one INSERT to
    // the next so that reading values allocates nothing.
    std::vector<std::string_view>& runValues = currentSession().scratch.insertValues;
    const InsertVerdict verdict = readInsert(tokens, engine, runValues);
    // Written before the switch, so the lookup failure comes ahead of any rejection or report that
    // follows.
    if (!verdict.found) {
        writeOut(DBEngine::kLookupFailure);
        // In INSERT INTO ; the semicolon is read as the name, which means that no name was given.
        if (verdict.name == ";" && hintsOn()) {
            hint(Problem::NameMissing, {"INSERT", statementForm("INSERT"), ""});
        } else {
            hint(Problem::InsertNotFound, {verdict.name, hintsOn() ? nearNames(engine, verdict.name) : ""});
        }
    }
    switch (verdict.kind) {
        case Kind::Accepted:
            // verdict.values views runValues.
            engine.insertViews(verdict.name, runValues);
            break;
        case Kind::NoInto:
            report(Problem::InsertInto, {verdict.token});
            break;
        case Kind::NoRelations:
            out() << '\n';
            break;
        case Kind::NoValuesFrom:
            report(Problem::InsertValuesFrom, {verdict.token});
            break;
        case Kind::NoParenthesis:
            report(Problem::InsertParenthesis, {verdict.token, gluedNote(verdict.token, '(')});
            break;
        case Kind::FromRelation:
            report(Problem::InsertRelation);
            break;
        case Kind::RejectedString:
        case Kind::RejectedInteger:
        case Kind::RejectedTooMany:
            // No break is needed, since rejectRun never returns.
            rejectRun(verdict);
        case Kind::Incomplete:
            // Thrown again for runHandler, which marks the statement invalid and reports it.
            throwStatementIncomplete();
    }
    return tokens;
}

}  // namespace dbms
