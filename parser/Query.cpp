// target <- R op S ;   with op one of + (union), - (difference), * (product)
#include <optional>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"

namespace dbms {

TokenList query(TokenList tokens, DBEngine& engine) {
    PRelation target(tokens.front());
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
    if (!engine.isRelation(tokens.front())) return empty;

    Relation left = engine.getTableFromName(tokens.front());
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

    std::optional<Relation> right;
    if (tokens.empty()) {
        return empty;
    } else if (engine.isRelation(tokens.front())) {
        right = engine.getTableFromName(tokens.front());
    } else if (tokens.frontIs("(")) {
        // A parenthesised operand is an expression of its own.
        right = expression(tokens, engine);
    } else {
        return empty;
    }

    switch (op) {
        case '+':
            return engine.setUnion(std::move(left), std::move(*right));
        case '-':
            return engine.setDiff(std::move(left), std::move(*right));
        default:
            return engine.crossProduct(std::move(left), std::move(*right));
    }
}

}  // namespace dbms
