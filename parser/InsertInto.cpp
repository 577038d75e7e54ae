// INSERT INTO name VALUES FROM ( value [,] ... ) ;
#include <string>
#include <utility>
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
    endRun(1);
}

// Sets value to the text strictly between the first character of token and
// its last double quote; everything after the first character when there is
// no other double quote.
void unquote(const std::string& token, std::string& value) {
    std::size_t last = token.rfind('"');
    if (last == 0 || last == std::string::npos) {
        value.assign(token, 1);
    } else {
        value.assign(token, 1, last - 1);
    }
}

// The values of the statement being read, kept from one INSERT to the next so
// that their strings are reused rather than allocated for every value.
std::vector<std::string> values;

bool startsWithQuote(const std::string& token) { return !token.empty() && token.front() == '"'; }

}  // namespace

TokenList insertCMD(TokenList tokens, DBEngine& engine) {
    if (tokens.front() != "INTO") {
        out() << "Syntax error! 1\n";
        return tokens;
    }
    tokens.popFront();

    // The token list keeps its strings while the handler runs.
    const std::string& name = tokens.front();
    // The values are tested against this relation; they go only to relations called name.
    const Relation* relation = std::as_const(engine).lookupTable(name);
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
        values.resize(attributes.size());
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            const std::string& token = tokens.front();
            if (attributes[k].viewType() == "INTEGER") {
                if (startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert string.\n");
                values[k].assign(token);
            } else {
                if (!startsWithQuote(token)) reject(*relation, "Incorrect type matching. Tried to insert integer.\n");
                unquote(token, values[k]);
            }
            tokens.popFront();
            if (tokens.frontIs(",")) tokens.popFront();
        }
        if (tokens.front() != ")") {
            reject(*relation, "Too many values trying to be inserted. Only insert " + std::to_string(attributes.size()) +
                                  " values.");
        }
        engine.insertValues(name, values);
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
