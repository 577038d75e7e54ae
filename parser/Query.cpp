// target <- R op S ;   with op one of + (union), - (difference), * (product)
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"
#include "parser/detail/CommaList.h"
#include "parser/detail/Hints.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Why an expression gave what it gave, for the hint that follows a query at
// a terminal: the problem, and its words after the first, the target name,
// which query() fills in.
struct Explanation {
    std::optional<Diagnosis> diagnosis;

    void set(Problem found, std::string a = {}, std::string b = {}, std::string c = {}, std::string d = {}) {
        diagnosis = Diagnosis{found, {"", std::move(a), std::move(b), std::move(c), std::move(d), ""}};
    }
};

// Explains an operand token that names no relation.
void explainMissing(Explanation* why, std::string_view token, const DBEngine& engine) {
    if (why == nullptr) return;
    if (token.find_first_of("+-*") != std::string_view::npos && token.size() > 1) {
        why->set(Problem::QueryGluedOperator, std::string(token));
    } else {
        why->set(Problem::QueryMissingOperand, std::string(token), nearNames(engine, token));
    }
}

// expression(), telling why through why when it is not null.
Relation evaluate(TokenList tokens, DBEngine& engine, Explanation* why) {
    Relation empty("TEMP");
    if (tokens.empty()) {
        if (why != nullptr) why->set(Problem::QueryNoExpression);
        return empty;
    }
    if (tokens.frontIs("select") || tokens.frontIs("project") || tokens.frontIs("rename")) {
        if (why != nullptr) why->set(Problem::QueryWord, std::string(tokens.front()));
        return empty;
    }
    // The operands are read where they are: the operations build their
    // results aside and leave the registry as it is. A name is looked up once,
    // and only names that the registry holds are operands.
    const Relation* left = engine.findTable(tokens.front());
    if (left == nullptr) {
        if (why != nullptr && tokens.frontIs(";")) {
            why->set(Problem::QueryNoExpression);
        } else if (why != nullptr && tokens.frontIs("(")) {
            why->set(Problem::QueryParenthesis);
        } else {
            explainMissing(why, tokens.front(), engine);
        }
        return empty;
    }
    tokens.popFront();
    char op = 0;
    if (tokens.frontIs("+")) {
        op = '+';
    } else if (tokens.frontIs("-")) {
        op = '-';
    } else if (tokens.frontIs("*")) {
        op = '*';
    } else {
        if (why != nullptr)
            why->set(Problem::QueryNoOperator, left->getTableName(), tokens.empty() ? "" : std::string(tokens.front()));
        return empty;
    }
    tokens.popFront();

    std::optional<Relation> nested;
    const Relation* right = nullptr;
    if (tokens.empty()) {
        return empty;
    } else if (const Relation* named = engine.findTable(tokens.front())) {
        right = named;
        tokens.popFront();
        if (why != nullptr && !tokens.empty() && !tokens.frontIs(";"))
            why->set(Problem::QueryIgnoredTokens, std::string(tokens.front()));
    } else if (tokens.frontIs("(")) {
        // A parenthesised operand is an expression of its own.
        nested = expression(tokens, engine);
        right = &*nested;
        if (why != nullptr) {
            if (op == '*') {
                why->set(Problem::QueryProductParenthesis, left->getTableName());
            } else {
                why->set(Problem::QueryParenthesisOperand,
                         left->getSize() == 0 ? "a relation without attributes" : "a copy of " + left->getTableName());
            }
        }
    } else {
        explainMissing(why, tokens.front(), engine);
        return empty;
    }

    if (why != nullptr && op != '*' && !nested && left->getAttributeNames() != right->getAttributeNames()) {
        why->set(op == '+' ? Problem::QueryUnionIncompatible : Problem::QueryDiffIncompatible, left->getTableName(),
                 commaList(left->getAttributeNames()), right->getTableName(), commaList(right->getAttributeNames()));
    }
    switch (op) {
        case '+':
            return engine.setUnion(*left, *right);
        case '-':
            return engine.setDiff(*left, *right);
        default:
            return engine.crossProduct(*left, *right);
    }
}

}  // namespace

TokenList query(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    PRelation target{std::string(tokens.front())};
    tokens.popFront();
    tokens.popFront();
    Explanation why;
    Relation result = evaluate(tokens, engine, hintsOn() ? &why : nullptr);
    result.setTableName(target.getName());
    while (!tokens.empty() && tokens.front() != ";") tokens.popFront();
    engine.createTable(std::move(result));
    if (why.diagnosis) {
        why.diagnosis->words[0] = target.getName();
        hint(*why.diagnosis);
    }
    return tokens;
}

Relation expression(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    return evaluate(std::move(tokens), engine, nullptr);
}

}  // namespace dbms
