// SHOW name ; and CLOSE name ;
#include <utility>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The statement runs with its first token even when more follow.
void checkTokenCount(const TokenList& tokens, std::size_t most) {
    if (tokens.size() > most) out() << "Syntax error!\n";
}

}  // namespace

TokenList showCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens, 3);
    PRelation relation{std::string(tokens.front())};
    const Relation* shown = std::as_const(engine).lookupTable(relation.getName());
    if (shown != nullptr) {
        shown->display();
    } else {
        out() << '\n';
    }
    return tokens;
}

TokenList closeCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens, 3);
    engine.deleteRelation(std::string(tokens.front()));
    tokens.popFront();
    return tokens;
}

}  // namespace dbms
