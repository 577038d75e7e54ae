// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <cstring>
#include <string>
#include <string_view>

#include "parser/Parser.h"
#include "parser/ReplayGuard.h"
#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

void checkTokenCount(const TokenList& tokens) {
    if (tokens.size() > 2) out() << "Syntax error!\n";
}

}  // namespace

TokenList saveCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens);
    const std::string name(tokens.front());
    engine.save(name);
    // A file saved within a replay may be opened again by the same statement.
    ReplayGuard& guard = replayGuard();
    if (guard.replaying()) guard.noteSaved(name + ".txt", engine.viewCommands().size());
    tokens.popFront();
    return tokens;
}

TokenList openCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens);
    const std::string path = std::string(tokens.front()) + ".txt";
    ReplayGuard& guard = replayGuard();
    if (!guard.mayOpen(path)) return tokens;
    int error = 0;
    FileDescriptor file = openForReading(path, error);
    if (!file.valid()) {
        reportError("cannot open " + path + ": " + std::strerror(error));
        return tokens;
    }
    if (!guard.enter(file.get(), path)) return tokens;
    ReplayGuard::Replay replay = guard.replay();
    LineReader reader(file.get());
    std::string_view line;
    while (reader.nextLine(line) && replay.mayRunLine()) {
        parseLine(line, engine);
    }
    if (reader.error() != 0) {
        reportError("cannot read " + path + ": " + std::strerror(reader.error()));
    }
    return tokens;
}

}  // namespace dbms
