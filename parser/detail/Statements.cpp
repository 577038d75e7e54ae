/*
 * Answers two lookups by scanning kCommands, so a statement added to that table needs no change
 * here.
 */
#include "parser/detail/Statements.h"

#include <string>
#include <vector>

namespace dbms {

const std::vector<std::string>& statementKeywords() {
    // Built once, on the first call; later calls return the same vector, in table order.
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> words;
        for (const Command& command : kCommands) words.emplace_back(command.keyword);
        return words;
    }();
    return keywords;
}

std::string_view keywordOf(Handler handler) {
    for (const Command& command : kCommands) {
        if (command.handler == handler) return command.keyword;
    }
    return "";
}

}  // namespace dbms
