// UPDATE name SET ( attr = value [,] ... ) ; and DELETE FROM name ;
// Both are read and their syntax tested; neither changes the registry.
#include <string>
#include <vector>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"
#include "parser/detail/Hints.h"
#include "store/io/Output.h"

namespace dbms {

TokenList updateCMD(TokenList tokens, DBEngine&) {
    const OutputCall call;
    PRelation relation{std::string(tokens.front())};
    tokens.popFront();
    if (tokens.front() != "SET") {
        report(Problem::UpdateSet, {relation.getName(), tokens.front()});
        return tokens;
    }
    tokens.popFront();

    std::vector<PAttribute> targets;
    std::vector<std::string> values;
    if (tokens.front() == "(") {
        tokens.popFront();
        // Each pass consumes at least the attribute name, so the loop moves on. Tokens that run
        // out before ")" end it through the exception of front().
        while (tokens.front() != ")") {
            PAttribute target;
            target.setPAttributeName(std::string(tokens.front()));
            targets.push_back(target);
            tokens.popFront();
            if (tokens.front() == "=") {
                tokens.popFront();
                values.emplace_back(tokens.front());
                tokens.popFront();
            } else {
                // The token found instead of "=" stays in the list and is read as the next
                // attribute name. In ( a 5 ) the first report names "5", then "5" is taken as an
                // attribute and the second report names ")".
                report(Problem::UpdateEquals, {target.getPAttribute(), tokens.front(), gluedNote(tokens.front(), '=')});
            }
            // The comma is optional: a = 1 b = 2 gives the same two pairs as with one between
            // them.
            if (tokens.frontIs(",")) tokens.popFront();
        }
    }
    return tokens;
}

TokenList deleteCMD(TokenList tokens, DBEngine&) {
    const OutputCall call;
    if (tokens.front() != "FROM") {
        report(Problem::DeleteFrom, {tokens.front()});
        return tokens;
    }
    tokens.popFront();
    hintNameMissing(tokens, "DELETE");
    PRelation relation{std::string(tokens.front())};
    return tokens;
}

}  // namespace dbms
