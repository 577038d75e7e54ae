// INSERT INTO name VALUES FROM ( value [,] ... ) ;
#include <string>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/Output.h"

namespace dbms {
namespace {

[[noreturn]] void reject(const Relation& relation, const std::string& message) {
    std::ostream& os = out();
    os << message << "The values should be: ";
    for (const Attribute& attribute : relation.viewAttributes()) os << attribute.getTypeLine() << '\n';
    throw RunEnd(1);
}

// The text strictly between the first character and the last double quote;
// everything after the first character when there is no other double quote.
std::string unquoted(const std::string& token) {
    std::size_t last = token.rfind('"');
    if (last == 0 || last == std::string::npos) return token.substr(1);
    return token.substr(1, last - 1);
}

bool startsWithQuote(const std::string& token) { return !token.empty() && token.front() == '"'; }

}  // namespace

TokenList insertCMD(TokenList tokens, DBEngine& engine) {
    if (tokens.front() != "INTO") {
        out() << "Syntax error! 1\n";
        return tokens;
    }
    tokens.popFront();

    const std::string name = tokens.front();
    // The values are tested against this relation; they go only to relations called name.
    const Relation* relation = engine.lookupTable(name);
    if (relation == nullptr) {
        out() << '\n';
        return tokens;
    }
    tokens.popFront();

    if (tokens.front() != "VALUES" || tokens.at(1) != "FROM") {
        out() << "Syntax error! 2\n";
        return tokens;
    }
    tokens.popFront();
    tokens.popFront();

    if (tokens.front() == "(") {
        tokens.popFront();
        const std::vector<Attribute>& attributes = relation->viewAttributes();
        std::vector<std::string> values;
        values.reserve(attributes.size());
        for (const Attribute& attribute : attributes) {
            const std::string& token = tokens.front();
            if (attribute.getType() == "INTEGER") {
                if (startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert string.\n");
                values.push_back(token);
            } else {
                if (!startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert integer.\n");
                values.push_back(unquoted(token));
            }
            tokens.popFront();
            if (tokens.frontIs(",")) tokens.popFront();
        }
        if (tokens.front() != ")") {
            reject(*relation, "Too many values trying to be inserted. Only insert " + std::to_string(attributes.size()) +
                                  " values.");
        }
        engine.insertValues(name, std::move(values));
        tokens.popFront();
        return tokens;
    }
    if (tokens.front() == "RELATION") {
        tokens.popFront();
        out() << "Not yet implemented.\n";
        return tokens;
    }
    out() << "Syntax error! 3\nSyntax error! 2\n";
    return tokens;
}

}  // namespace dbms
