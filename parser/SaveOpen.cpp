// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "parser/Parser.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "parser/detail/LineGuard.h"
#include "parser/detail/ReplayGuard.h"
#include "store/io/FileDescriptor.h"
#include "store/io/Interrupt.h"
#include "store/io/LineReader.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"

namespace dbms {
namespace {

bool fileExists(const std::string& path) {
    struct stat status {};
    return statPath(path, status);
}

}  // namespace

std::string replayPlace() { return currentSession().replayGuard().place(); }

StatementInput::StatementInput(LineReader& reader, int fd, DBEngine& engine) : guard_(sessionOf(engine).replayGuard()) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        guard_.watchInput(&reader, {status.st_dev, status.st_ino});
    }
}

StatementInput::~StatementInput() { guard_.watchInput(nullptr, {}); }

TokenList saveCMD(TokenList tokens, DBEngine& engine) {
    reportExtraTokens(tokens, 2, "SAVE");
    const std::string name(tokens.front());
    Session& session = sessionOf(engine);
    ReplayGuard& guard = session.replayGuard();
    // A file being read is read to its end before the SAVE may rewrite it.
    guard.beforeSave(name + ".txt");
    // A save that succeeds counts its own line, which no earlier save had seen.
    const std::size_t savedBefore = engine.getSavedCount();
    try {
        engine.save(name);
        if (engine.lastSaveFailed()) session.noteStatus(StatementStatus::SaveFailed);
        // At a terminal, a save that succeeded says what it wrote.
        if (session.hintsOn() && engine.getSavedCount() == engine.viewCommands().size())
            reportSaved(engine, name + ".txt");
    } catch (Interrupted& cancelled) {
        const std::string path = name + ".txt";
        cancelled.setConsequence(
            fillText(fileExists(path) ? Message::SaveLeftAsItWas : Message::SaveNotWritten, {path}));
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
    Session& session = sessionOf(engine);
    ReplayGuard& guard = session.replayGuard();
    if (!guard.mayOpen(path)) {
        session.noteStatus(StatementStatus::OpenFailed);
        return tokens;
    }
    auto [file, opened] = openForReading(path);
    if (!opened.ok()) {
        // A FIFO that no one writes keeps the open waiting until Ctrl-C.
        if (opened.error == EINTR) pollInterrupt();
        session.noteStatus(StatementStatus::OpenFailed);
        reportError(fillText(Message::OpenFailed, {opened.path, opened.reason()}));
        if (tokens.front().ends_with(".txt")) hintWithoutSuffix(tokens.front());
        return tokens;
    }
    const bool typed = !guard.replaying();
    LineReader reader(file.get());
    reader.limitLineLength(ReplayGuard::kMaxLineLength, path);
    if (!guard.enter(file, reader, path)) {
        session.noteStatus(StatementStatus::OpenFailed);
        return tokens;
    }
    // At a terminal, a typed OPEN says which relations it made again.
    std::optional<RelationCensus> before;
    if (session.hintsOn() && typed) before.emplace(engine);
    ReplayGuard::Replay replay = guard.replay();
    // Its lines take no headroom of the memory limit: that is for the lines typed next.
    const memory_limit::ReplayScope replayScope;
    std::string_view line;
    // Each replayed line is a statement of its own: a Ctrl-C stops the replay
    // after the line that runs, or within it, or while a line is read.
    auto stopIfInterrupted = [&] {
        if (interruptRequested == 0) return;
        const std::size_t done = replay.line();
        Interrupted cancelled;
        cancelled.setConsequence(done == 0 ? fillText(Message::OpenStoppedBeforeFirst, {path})
                                           : fillText(Message::OpenStoppedAfter, {std::to_string(done), path}));
        clearInterrupt();
        throw cancelled;
    };
    // Each line is read straight into the command history's room for it.
    while (reader.nextLine(line, engine.lineRoom())) {
        // A line that could not be held is a statement that did not run.
        if (reader.skippedLines() != 0) engine.markOutOfMemory();
        // Tested here, so that a line pays no call for it.
        if (interruptRequested.load(std::memory_order_relaxed) != 0) stopIfInterrupted();
        if (!replay.mayRunLine()) {
            session.noteStatus(StatementStatus::OpenFailed);
            break;
        }
        if (session.stopsBeforeEndingLines()) stopIfEndingLine(line, replay.line(), engine);
        try {
            parseLine(line, engine);
        } catch (Interrupted& cancelled) {
            const std::size_t number = replay.line();
            std::string inner = cancelled.consequence();
            cancelled.setConsequence(
                fillText(Message::LineCancelled,
                         {std::to_string(number), path,
                          inner.empty() ? "" : fillText(Message::InnerConsequence, {inner}), linesBefore(number - 1)}));
            throw;
        }
    }
    if (reader.skippedLines() != 0) engine.markOutOfMemory();
    stopIfInterrupted();
    if (const IoStatus& read = reader.status(); !read.ok()) {
        session.noteStatus(StatementStatus::OpenFailed);
        reportError(fillText(Message::ReadFailed, {read.path, read.reason()}));
    }
    if (before) before->hintRecreated(engine, "OPEN " + std::string(tokens.front()) + " ;");
    return tokens;
}

}  // namespace dbms
