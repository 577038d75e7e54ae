// SHOW name ; and CLOSE name ;
#include <utility>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"
#include "parser/detail/Hints.h"
#include "store/io/Output.h"

namespace dbms {

// The lookup may return a relation of another name, or null when there is none, so the name asked
// for is compared with the name found. The name stays at the front of the returned list.
TokenList showCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    reportExtraTokens(tokens, 3, "SHOW");
    PRelation relation{std::string(tokens.front())};
    const std::string name = relation.getName();
    const Relation* shown = std::as_const(engine).lookupTable(name);
    if (hintsOn() && (shown == nullptr || shown->viewTableName() != name)) {
        const std::string instead =
            shown == nullptr ? "" : "; the first relation, " + shown->viewTableName() + ", is shown instead";
        // With no name given, the name read is ";" itself; that hint then replaces the one about a
        // relation not found.
        if (!hintNameMissing(tokens, "SHOW", instead)) {
            hint(Problem::ShowNotFound,
                 {name, nearNames(engine, name), shown == nullptr ? "none" : std::string_view(shown->viewTableName())});
        }
    }
    if (shown != nullptr) {
        shown->display();
    } else {
        out() << '\n';
    }
    return tokens;
}

TokenList closeCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    reportExtraTokens(tokens, 3, "CLOSE");
    hintNameMissing(tokens, "CLOSE");
    engine.deleteRelation(std::string(tokens.front()));
    // Dropped after the deletion, which reads the name from the front.
    tokens.popFront();
    return tokens;
}

}  // namespace dbms
