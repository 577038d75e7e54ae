// INSERT INTO name VALUES FROM ( value [,] ... ) ;
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/Hints.h"
#include "parser/InsertCheck.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The text strictly between the first character of token and its last
// double quote; everything after the first character when there is no other
// double quote.
std::string_view unquoted(std::string_view token) {
    std::size_t last = token.rfind('"');
    if (last == 0 || last == std::string_view::npos) return token.substr(1);
    return token.substr(1, last - 1);
}

bool startsWithQuote(std::string_view token) { return !token.empty() && token.front() == '"'; }

// The message, the type listing and then the hint, which explains both.
[[noreturn]] void rejectRun(const InsertVerdict& verdict) {
    const Diagnosis rejection = rejectionOf(verdict);
    std::ostream& os = out();
    os << messageText(rejection) << kText<Message::ValuesShouldBe>;
    for (const Attribute& attribute : verdict.relation->viewAttributes()) os << attribute.getTypeLine() << '\n';
    hint(rejection);
    currentSession().setStatus(StatementStatus::Rejected);
    endRun(1);
}

// What a rejection of values found.
struct Rejection {
    InsertVerdict::Kind kind;
    const Relation* relation;
    std::size_t attribute;
    std::string_view token;
    const std::string_view* firstValue;
    std::size_t valueTokens;
};

// Rejects the values: in earnest, with the message and the end of the run;
// otherwise into verdict.
template <bool kRun>
void reject(InsertVerdict* verdict, const Rejection& rejection) {
    InsertVerdict found;
    found.kind = rejection.kind;
    found.relation = rejection.relation;
    found.attribute = rejection.attribute;
    found.token = rejection.token;
    found.firstValue = rejection.firstValue;
    found.valueTokens = rejection.valueTokens;
    if constexpr (kRun) {
        rejectRun(found);
    } else {
        found.found = verdict->found;
        *verdict = found;
    }
}

// The statement itself, in one of two modes. Run in earnest (kRun), it
// writes its messages, inserts the values or ends the run, exactly as
// INSERT does; otherwise it only reads, writes and changes nothing, and
// leaves in verdict what running it would do. Both modes are this one body,
// so that the check of a line decides as the statement does. The earnest
// mode has no verdict (null) and builds one only to reject values.
template <bool kRun, typename Engine>
[[gnu::always_inline]] inline void insertStatement(TokenList& tokens, Engine& engine, InsertVerdict* verdict) {
    using Kind = InsertVerdict::Kind;
    auto fail = [&](Kind kind, std::string_view token) {
        if constexpr (!kRun) {
            verdict->kind = kind;
            verdict->token = token;
        }
    };
    if (!sameText(tokens.front(), "INTO")) {
        if constexpr (kRun) report(Problem::InsertInto, {tokens.front()});
        return fail(Kind::NoInto, tokens.front());
    }
    tokens.popFront();

    // The token list keeps its text while the handler runs.
    const std::string_view name = tokens.front();
    // The values are tested against this relation; they go only to relations called name.
    const Relation* relation = engine.findTable(name);
    if (relation == nullptr) {
        if constexpr (!kRun) verdict->found = false;
        if constexpr (kRun) {
            writeOut(DBEngine::kLookupFailure);
            hint(Problem::InsertNotFound, {name, hintsOn() ? nearNames(engine, name) : ""});
        }
        relation = engine.firstTable();
        if (relation == nullptr) {
            if constexpr (kRun) out() << '\n';
            return fail(Kind::NoRelations, name);
        }
    }
    tokens.popFront();

    if (!sameText(tokens.front(), "VALUES") || !sameText(tokens.at(1), "FROM")) {
        const std::string_view token = sameText(tokens.front(), "VALUES") ? tokens.at(1) : tokens.front();
        if constexpr (kRun) report(Problem::InsertValuesFrom, {token});
        return fail(Kind::NoValuesFrom, token);
    }
    tokens.popFront();
    tokens.popFront();

    if (sameText(tokens.front(), "(")) {
        tokens.popFront();
        const std::vector<Attribute>& attributes = relation->viewAttributes();
        // The values as views of their tokens, in room kept from one INSERT
        // to the next so that reading values allocates nothing.
        [[maybe_unused]] std::vector<std::string_view>& values = currentSession().scratch.insertValues;
        if constexpr (kRun) {
            if (values.size() != attributes.size()) values.resize(attributes.size());
        }
        // The values are read in place, and taken off the list together.
        const std::span<const std::string_view> rest = tokens.rest();
        std::size_t at = 0;
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (at == rest.size()) throwStatementIncomplete();
            const std::string_view token = rest[at++];
            if (attributes[k].isInteger()) {
                if (startsWithQuote(token)) {
                    return reject<kRun>(verdict, {Kind::RejectedString, relation, k, token, rest.data(), at - 1});
                }
                if constexpr (kRun) values[k] = token;
            } else {
                if (!startsWithQuote(token)) {
                    return reject<kRun>(verdict, {Kind::RejectedInteger, relation, k, token, rest.data(), at - 1});
                }
                if constexpr (kRun) values[k] = unquoted(token);
            }
            if (at < rest.size() && sameText(rest[at], ",")) ++at;
        }
        tokens.drop(at);
        if (!sameText(tokens.front(), ")")) {
            return reject<kRun>(verdict,
                                {Kind::RejectedTooMany, relation, attributes.size(), tokens.front(), rest.data(), at});
        }
        if constexpr (kRun) engine.insertViews(name, values);
        tokens.popFront();
        return;
    }
    if (sameText(tokens.front(), "RELATION")) {
        tokens.popFront();
        if constexpr (kRun) report(Problem::InsertRelation);
        return fail(Kind::FromRelation, "RELATION");
    }
    if constexpr (kRun) report(Problem::InsertParenthesis, {tokens.front(), gluedNote(tokens.front(), '(')});
    fail(Kind::NoParenthesis, tokens.front());
}

}  // namespace

Diagnosis rejectionOf(const InsertVerdict& verdict) {
    using Kind = InsertVerdict::Kind;
    const Relation& relation = *verdict.relation;
    const std::string name = relation.getTableName();
    const std::string count = std::to_string(relation.viewAttributes().size());
    std::string token(verdict.token);
    if (verdict.kind == Kind::RejectedTooMany) {
        // The value tokens again, as the statement read them: each value, and a "," after it.
        std::size_t closeTakenBy = std::string::npos;
        std::string_view lastValue;
        const std::string_view* next = verdict.firstValue;
        const std::string_view* const end = next + verdict.valueTokens;
        for (std::size_t k = 0; next != end; ++k) {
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
    if (token == ")" || token == ";") {
        return {Problem::InsertMissingValue,
                {attribute.getName(), attribute.getTypeLine(), name, count, attributeList(relation), token}};
    }
    return {Problem::InsertInteger, {token, attribute.getName(), attribute.getTypeLine()}};
}

InsertVerdict checkInsert(TokenList& tokens, const DBEngine& engine) {
    InsertVerdict verdict;
    try {
        insertStatement<false>(tokens, engine, &verdict);
    } catch (const StatementIncomplete&) {
        verdict.kind = InsertVerdict::Kind::Incomplete;
    }
    return verdict;
}

TokenList insertCMD(TokenList tokens, DBEngine& engine) {
    insertStatement<true>(tokens, engine, nullptr);
    return tokens;
}

}  // namespace dbms
