#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "parser/Parser.h"
#include "parser/detail/TokenList.h"
#include "store/io/Bytes.h"

namespace dbms {

// The table of statements, below both the dispatcher (parser/Parser.cpp) and
// the diagnosis of the lines it does not run (parser/detail/Diagnosis.cpp):
// the keyword of each command statement, its handler, and what the
// dispatcher makes of a line's tokens.

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Command {
    std::string_view keyword;
    Handler handler;
    // Whether the statement is work that a run ending unsaved loses: OPEN's
    // work is in the file it opens.
    bool isWork;
};

// In the order in which the dispatcher tests them.
inline constexpr Command kCommands[] = {
    {"INSERT", insertCMD, true}, {"CREATE", createCMD, true}, {"DELETE", deleteCMD, true},
    {"UPDATE", updateCMD, true}, {"SHOW", showCMD, false},    {"EXIT", exitCMD, false},
    {"OPEN", openCMD, false},    {"SAVE", saveCMD, false},    {"CLOSE", closeCMD, true},
};

// The keyword of the command whose handler is handler, "" for a query.
std::string_view keywordOf(Handler handler);

// What the dispatcher does with a statement.
struct Dispatch {
    enum class Kind { Nothing, MissingSemicolon, Command, Query, Invalid } kind;
    // For a command, its index in kCommands.
    std::size_t command = 0;
};

// Inlined: the dispatcher runs it for every line.
[[gnu::always_inline]] inline Dispatch dispatchOf(const TokenList& tokens) {
    using Kind = Dispatch::Kind;
    if (tokens.empty()) return {Kind::Nothing};
    if (!sameText(tokens.back(), ";")) return {Kind::MissingSemicolon};
    const std::string_view first = tokens.front();
    for (std::size_t k = 0; k < std::size(kCommands); ++k) {
        if (sameText(first, kCommands[k].keyword)) return {Kind::Command, k};
    }
    if (tokens.size() >= 2 && sameText(tokens.at(1), "<-")) return {Kind::Query};
    return {Kind::Invalid};
}

}  // namespace dbms
