// INSERT INTO name VALUES FROM ( value [,] ... ) ;
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

[[noreturn]] void reject(const Relation& relation, const std::string& message) {
    std::ostream& os = out();
    os << message << "The values should be: ";
    for (const Attribute& attribute : relation.viewAttributes()) os << attribute.getTypeLine() << '\n';
    endRun(1);
}

// The text strictly between the first character of token and its last
// double quote; everything after the first character when there is no other
// double quote.
std::string_view unquoted(std::string_view token) {
    std::size_t last = token.rfind('"');
    if (last == 0 || last == std::string_view::npos) return token.substr(1);
    return token.substr(1, last - 1);
}

// The values of the statement being read, as views of its tokens; kept from
// one INSERT to the next so that reading values allocates nothing.
std::vector<std::string_view> values;

bool startsWithQuote(std::string_view token) { return !token.empty() && token.front() == '"'; }

}  // namespace

TokenList insertCMD(TokenList tokens, DBEngine& engine) {
    if (!sameText(tokens.front(), "INTO")) {
        out() << "Syntax error! 1\n";
        return tokens;
    }
    tokens.popFront();

    // The token list keeps its strings while the handler runs.
    const std::string_view name = tokens.front();
    // The values are tested against this relation; they go only to relations called name.
    const Relation* relation = std::as_const(engine).lookupTable(name);
    if (relation == nullptr) {
        out() << '\n';
        return tokens;
    }
    tokens.popFront();

    if (!sameText(tokens.front(), "VALUES") || !sameText(tokens.at(1), "FROM")) {
        out() << "Syntax error! 2\n";
        return tokens;
    }
    tokens.popFront();
    tokens.popFront();

    if (sameText(tokens.front(), "(")) {
        tokens.popFront();
        const std::vector<Attribute>& attributes = relation->viewAttributes();
        if (values.size() != attributes.size()) values.resize(attributes.size());
        // The values are read in place, and taken off the list together.
        const std::span<const std::string_view> rest = tokens.rest();
        std::size_t at = 0;
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (at == rest.size()) throwStatementIncomplete();
            const std::string_view token = rest[at++];
            if (attributes[k].isInteger()) {
                if (startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert string.\n");
                values[k] = token;
            } else {
                if (!startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert integer.\n");
                values[k] = unquoted(token);
            }
            if (at < rest.size() && sameText(rest[at], ",")) ++at;
        }
        tokens.drop(at);
        if (!sameText(tokens.front(), ")")) {
            reject(*relation, "Too many values trying to be inserted. Only insert " + std::to_string(attributes.size()) +
                                  " values.");
        }
        engine.insertViews(name, values);
        tokens.popFront();
        return tokens;
    }
    if (sameText(tokens.front(), "RELATION")) {
        tokens.popFront();
        out() << "Not yet implemented.\n";
        return tokens;
    }
    out() << "Syntax error! 3\nSyntax error! 2\n";
    return tokens;
}

}  // namespace dbms
