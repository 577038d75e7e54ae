// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "parser/Hints.h"
#include "parser/LineGuard.h"
#include "parser/Parser.h"
#include "parser/ReplayGuard.h"
#include "store/Interrupt.h"
#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

std::string linesBefore(std::size_t count) {
    if (count == 0) return "nothing before it was replayed";
    if (count == 1) return "the line before it keeps its effects";
    return "the " + std::to_string(count) + " lines before it keep their effects";
}

bool fileExists(const std::string& path) {
    struct stat status {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string replayPlace() { return replayGuard().place(); }

StatementInput::StatementInput(LineReader& reader, int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        replayGuard().watchInput(&reader, {status.st_dev, status.st_ino});
    }
}

StatementInput::~StatementInput() { replayGuard().watchInput(nullptr, {}); }

TokenList saveCMD(TokenList tokens, DBEngine& engine) {
    reportExtraTokens(tokens, 2, "SAVE");
    const std::string name(tokens.front());
    ReplayGuard& guard = replayGuard();
    // A file being read is read to its end before the SAVE may rewrite it.
    guard.beforeSave(name + ".txt");
    // A save that succeeds counts its own line, which no earlier save had seen.
    const std::size_t savedBefore = engine.getSavedCount();
    try {
        engine.save(name);
        // At a terminal, a save that succeeded says what it wrote.
        if (hintsOn() && engine.getSavedCount() == engine.viewCommands().size()) reportSaved(engine, name + ".txt");
    } catch (Interrupted& cancelled) {
        const std::string path = name + ".txt";
        cancelled.setConsequence(path + (fileExists(path) ? " is as it was" : " was not written"));
        throw;
    }
    // A file saved within a replay may be opened again by the same statement.
    if (guard.replaying() && engine.getSavedCount() != savedBefore)
        guard.noteSaved(name + ".txt", engine.getLastSaveBytes());
    tokens.popFront();
    return tokens;
}

TokenList openCMD(TokenList tokens, DBEngine& engine) {
    reportExtraTokens(tokens, 2, "OPEN");
    const std::string path = std::string(tokens.front()) + ".txt";
    ReplayGuard& guard = replayGuard();
    if (!guard.mayOpen(path)) return tokens;
    int error = 0;
    FileDescriptor file = openForReading(path, error);
    if (!file.valid()) {
        // A FIFO that no one writes keeps the open waiting until Ctrl-C.
        if (error == EINTR) pollInterrupt();
        reportError("cannot open " + path + ": " + std::strerror(error));
        if (tokens.front().ends_with(".txt")) hintWithoutSuffix(tokens.front());
        return tokens;
    }
    const bool typed = !guard.replaying();
    LineReader reader(file.get());
    reader.limitLineLength(ReplayGuard::kMaxLineLength, path);
    if (!guard.enter(file, reader, path)) return tokens;
    // At a terminal, a typed OPEN says which relations it made again.
    std::optional<RelationCensus> before;
    if (hintsOn() && typed) before.emplace(engine);
    ReplayGuard::Replay replay = guard.replay();
    std::string_view line;
    // Each replayed line is a statement of its own: a Ctrl-C stops the replay
    // after the line that runs, or within it, or while a line is read.
    auto stopIfInterrupted = [&] {
        if (interruptRequested == 0) return;
        const std::size_t done = replay.line();
        Interrupted cancelled;
        cancelled.setConsequence(done == 0 ? "OPEN stopped before line 1 of " + path + "; nothing was replayed"
                                           : "OPEN stopped after line " + std::to_string(done) + " of " + path +
                                                 "; the lines replayed keep their effects");
        clearInterrupt();
        throw cancelled;
    };
    // Each line is read straight into the command history's room for it.
    while (reader.nextLine(line, engine.lineRoom())) {
        // A line that could not be held is a statement that did not run.
        if (reader.skippedLines() != 0) engine.markOutOfMemory();
        // Tested here, so that a line pays no call for it.
        if (interruptRequested != 0) stopIfInterrupted();
        if (!replay.mayRunLine()) break;
        if (stopsBeforeEndingLine()) stopIfEndingLine(line, replay.line(), engine);
        try {
            parseLine(line, engine);
        } catch (Interrupted& cancelled) {
            const std::size_t number = replay.line();
            std::string inner = cancelled.consequence();
            cancelled.setConsequence("line " + std::to_string(number) + " of " + path + " was cancelled" +
                                     (inner.empty() ? "" : " (" + inner + ")") + "; " + linesBefore(number - 1));
            throw;
        }
    }
    if (reader.skippedLines() != 0) engine.markOutOfMemory();
    stopIfInterrupted();
    if (reader.error() != 0) {
        reportError("cannot read " + path + ": " + std::strerror(reader.error()));
    }
    if (before) before->hintRecreated(engine, "OPEN " + std::string(tokens.front()) + " ;");
    return tokens;
}

}  // namespace dbms
