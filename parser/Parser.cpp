#include "parser/Parser.h"

#include <iterator>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/ReplayGuard.h"
#include "parser/RunEnd.h"
#include "parser/SplitTokens.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Command {
    std::string_view keyword;
    Handler handler;
};

// In the order in which the dispatcher tests them.
const Command kCommands[] = {
    {"INSERT", insertCMD}, {"CREATE", createCMD}, {"DELETE", deleteCMD},
    {"UPDATE", updateCMD}, {"SHOW", showCMD},     {"EXIT", exitCMD},
    {"OPEN", openCMD},     {"SAVE", saveCMD},     {"CLOSE", closeCMD},
};

// The command echo of kCommands[index], made once and written with one call.
std::string_view commandEcho(std::size_t index) {
    static const std::vector<std::string> echoes = [] {
        std::vector<std::string> texts;
        for (const Command& command : kCommands) {
            std::string keyword(command.keyword);
            texts.push_back("\nPassing the following arguments to dbEngine: \nCommand: " + keyword + "\n");
        }
        return texts;
    }();
    return echoes[index];
}

}  // namespace

const std::vector<std::string>& statementKeywords() {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> words;
        for (const Command& command : kCommands) words.emplace_back(command.keyword);
        return words;
    }();
    return keywords;
}

namespace {

// The room of the last statement's token list. The next statement's views
// are written into it, so that a line costs no allocation for its tokens.
TokenViews spareTokens;
// Whether the statement typed at the prompt has said that memory ran out.
bool memoryReported = false;

// The tokens of line as views of it; a line of the command history may be
// read past its end.
TokenList tokensOf(std::string_view line, bool stored) {
    TokenViews tokens = std::move(spareTokens);
    if (stored) {
        splitPaddedTokens(line, tokens);
    } else {
        splitTokens(line, tokens);
    }
    return TokenList::viewing(std::move(tokens));
}

void runHandler(Handler handler, TokenList&& tokens, DBEngine& engine) {
    try {
        // The handler's list is dropped; its room serves the next statement.
        spareTokens = handler(std::move(tokens), engine).release();
    } catch (const StatementIncomplete&) {
        out() << "Syntax error! The statement ends before it is complete.\n";
    }
}

}  // namespace

void parse(std::string line, DBEngine& engine) { parseLine(line, engine); }

void parseLine(std::string_view line, DBEngine& engine) {
    ReplayGuard& guard = replayGuard();
    if (!guard.replaying()) {
        // A statement typed at the prompt.
        guard.beginStatement();
        memoryReported = false;
    }
    try {
        engine.storeCommands(line);
        // The tokens view the history's copy of the line, which stays where it is
        // while the statement runs, also when OPEN appends the lines it replays.
        par_line(tokensOf(engine.viewCommands().back(), true), engine);
    } catch (const std::bad_alloc&) {
        // Results are registered only when complete, so the registry is as it
        // was. Said once for a typed statement, however many of its replayed
        // lines run out.
        if (!memoryReported) reportError("not enough memory to carry out the statement; nothing was changed");
        memoryReported = true;
    }
}

TokenList tokenize(std::string line) {
    // Copies, for the list outlives the argument; parse keeps views of the stored line instead.
    TokenViews views = tokensOf(line, false).release();
    std::vector<std::string> words(views.begin(), views.end());
    spareTokens = std::move(views);
    return TokenList(words);
}

void par_line(TokenList tokens, DBEngine& engine) {
    if (tokens.empty()) return;
    if (!sameText(tokens.back(), ";")) {
        out() << "ERROR! missing semicolon \n";
        return;
    }
    const std::string_view first = tokens.front();
    for (std::size_t k = 0; k < std::size(kCommands); ++k) {
        const Command& command = kCommands[k];
        if (sameText(first, command.keyword)) {
            writeOut(commandEcho(k));
            tokens.popFront();
            runHandler(command.handler, std::move(tokens), engine);
            return;
        }
    }
    if (tokens.size() >= 2 && sameText(tokens.at(1), "<-")) {
        out() << "Passing query to dbEngine.\n";
        runHandler(query, std::move(tokens), engine);
        return;
    }
    out() << "Not a valid command or query.\n";
    endRun(1);
}

void displayTokenList(TokenList tokens) {
    std::ostream& os = out();
    os << "TokenList: \n";
    for (const std::string& token : tokens.remaining()) os << token << '\n';
}

TokenList exitCMD(TokenList, DBEngine&) { endRun(0); }

void throwStatementIncomplete() { throw StatementIncomplete(); }

}  // namespace dbms
