#include "parser/Parser.h"

#include <new>
#include <utility>

#include "parser/RunEnd.h"
#include "store/Output.h"

namespace dbms {
namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Command {
    const char* keyword;
    Handler handler;
};

// In the order in which the dispatcher tests them.
const Command kCommands[] = {
    {"INSERT", insertCMD}, {"CREATE", createCMD}, {"DELETE", deleteCMD},
    {"UPDATE", updateCMD}, {"SHOW", showCMD},     {"EXIT", exitCMD},
    {"OPEN", openCMD},     {"SAVE", saveCMD},     {"CLOSE", closeCMD},
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void runHandler(Handler handler, TokenList tokens, DBEngine& engine) {
    try {
        handler(std::move(tokens), engine);
    } catch (const StatementIncomplete&) {
        out() << "Syntax error! The statement ends before it is complete.\n";
    }
}

}  // namespace

void parse(std::string line, DBEngine& engine) {
    try {
        engine.storeCommands(line);
        par_line(tokenize(std::move(line)), engine);
    } catch (const std::bad_alloc&) {
        // Results are registered only when complete, so the registry is as it was.
        reportError("not enough memory to carry out the statement; nothing was changed");
    }
}

TokenList tokenize(std::string line) {
    std::vector<std::string> tokens;
    tokens.reserve(16);
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && isSpace(line[i])) ++i;
        std::size_t start = i;
        while (i < n && !isSpace(line[i])) ++i;
        if (i > start) tokens.emplace_back(line, start, i - start);
    }
    return TokenList(std::move(tokens));
}

void par_line(TokenList tokens, DBEngine& engine) {
    if (tokens.empty()) return;
    if (tokens.back() != ";") {
        out() << "ERROR! missing semicolon \n";
        return;
    }
    for (const Command& command : kCommands) {
        if (tokens.front() == command.keyword) {
            out() << "\nPassing the following arguments to dbEngine: \nCommand: " << command.keyword << '\n';
            tokens.popFront();
            runHandler(command.handler, std::move(tokens), engine);
            return;
        }
    }
    if (tokens.size() >= 2 && tokens.at(1) == "<-") {
        out() << "Passing query to dbEngine.\n";
        runHandler(query, std::move(tokens), engine);
        return;
    }
    out() << "Not a valid command or query.\n";
    throw RunEnd(1);
}

void displayTokenList(TokenList tokens) {
    std::ostream& os = out();
    os << "TokenList: \n";
    for (const std::string& token : tokens.remaining()) os << token << '\n';
}

TokenList exitCMD(TokenList, DBEngine&) { throw RunEnd(0); }

}  // namespace dbms
