// target <- R op S ;   with op one of + (union), - (difference), * (product)
#include <optional>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"

namespace dbms {

TokenList query(TokenList tokens, DBEngine& engine) {
    PRelation target{std::string(tokens.front())};
    tokens.popFront();
    tokens.popFront();
    Relation result = expression(tokens, engine);
    result.setTableName(target.getName());
    while (!tokens.empty() && tokens.front() != ";") tokens.popFront();
    engine.createTable(std::move(result));
    return tokens;
}

Relation expression(TokenList tokens, DBEngine& engine) {
    Relation empty("TEMP");
    if (tokens.empty() || tokens.frontIs("select") || tokens.frontIs("project") || tokens.frontIs("rename")) {
        return empty;
    }
    // The operands are read where they are: the operations build their
    // results aside and leave the registry as it is. A name is looked up once,
    // and only names that the registry holds are operands.
    const Relation* left = engine.findTable(tokens.front());
    if (left == nullptr) return empty;
    tokens.popFront();
    char op = 0;
    if (tokens.frontIs("+")) {
        op = '+';
    } else if (tokens.frontIs("-")) {
        op = '-';
    } else if (tokens.frontIs("*")) {
        op = '*';
    } else {
        return empty;
    }
    tokens.popFront();

    std::optional<Relation> nested;
    const Relation* right = nullptr;
    if (tokens.empty()) {
        return empty;
    } else if (const Relation* named = engine.findTable(tokens.front())) {
        right = named;
    } else if (tokens.frontIs("(")) {
        // A parenthesised operand is an expression of its own.
        nested = expression(tokens, engine);
        right = &*nested;
    } else {
        return empty;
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

}  // namespace dbms
