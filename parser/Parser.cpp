#include "parser/Parser.h"

#include <iterator>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/RunEnd.h"
#include "store/Output.h"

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

// Blank, tab, line feed, vertical tab, form feed, carriage return. Every one
// is at most ' ', so the test for most characters is a single comparison.
bool isSpace(char c) {
    auto code = static_cast<unsigned char>(c);
    return code <= ' ' && (code == ' ' || (code >= '\t' && code <= '\r'));
}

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

// The token strings of the last command that ran. The next statement's
// tokens are written into them, so that a line costs no allocation per token.
std::vector<std::string> spareTokens;

TokenList splitTokens(std::string_view line) {
    std::vector<std::string> tokens = std::move(spareTokens);
    spareTokens.clear();
    if (tokens.empty()) tokens.reserve(16);
    std::size_t count = 0;
    const char* next = line.data();
    const char* const end = next + line.size();
    for (;;) {
        while (next != end && isSpace(*next)) ++next;
        if (next == end) break;
        const char* start = next;
        while (next != end && !isSpace(*next)) ++next;
        auto length = static_cast<std::size_t>(next - start);
        if (count < tokens.size()) {
            tokens[count].assign(start, length);
        } else {
            tokens.emplace_back(start, length);
        }
        ++count;
    }
    tokens.resize(count);
    return TokenList(std::move(tokens));
}

void runHandler(Handler handler, TokenList tokens, DBEngine& engine) {
    try {
        // The handler's list is dropped; its strings serve the next statement.
        spareTokens = handler(std::move(tokens), engine).release();
    } catch (const StatementIncomplete&) {
        out() << "Syntax error! The statement ends before it is complete.\n";
    }
}

}  // namespace

void parse(std::string line, DBEngine& engine) {
    try {
        engine.storeCommands(std::move(line));
        // The tokens are copies, so the history's entry serves as the line.
        par_line(splitTokens(engine.viewCommands().back()), engine);
    } catch (const std::bad_alloc&) {
        // Results are registered only when complete, so the registry is as it was.
        reportError("not enough memory to carry out the statement; nothing was changed");
    }
}

TokenList tokenize(std::string line) { return splitTokens(line); }

void par_line(TokenList tokens, DBEngine& engine) {
    if (tokens.empty()) return;
    if (tokens.back() != ";") {
        out() << "ERROR! missing semicolon \n";
        return;
    }
    for (std::size_t k = 0; k < std::size(kCommands); ++k) {
        const Command& command = kCommands[k];
        if (tokens.front() == command.keyword) {
            writeOut(commandEcho(k));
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
    endRun(1);
}

void displayTokenList(TokenList tokens) {
    std::ostream& os = out();
    os << "TokenList: \n";
    for (const std::string& token : tokens.remaining()) os << token << '\n';
}

TokenList exitCMD(TokenList, DBEngine&) { endRun(0); }

}  // namespace dbms
