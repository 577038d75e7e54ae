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

// For an OPEN typed at the prompt: when it ends, however it ends, the lines
// it replayed into the command history are noted as replayed (they are in
// their files: no run that ends loses them).
class ReplayedLinesNote {
public:
    ReplayedLinesNote(Session& session, const DBEngine& engine, bool typed)
        : session_(session), engine_(engine), first_(engine.viewCommands().size()), typed_(typed) {
        // Noting needs no room then.
        if (typed_) session_.roomForReplayed();
    }
    ~ReplayedLinesNote() {
        if (typed_) session_.noteReplayed(first_, engine_.viewCommands().size());
    }
    ReplayedLinesNote(const ReplayedLinesNote&) = delete;
    ReplayedLinesNote& operator=(const ReplayedLinesNote&) = delete;

private:
    Session& session_;
    const DBEngine& engine_;
    std::size_t first_;
    bool typed_;
};

}  // namespace

std::string replayPlace() { return currentSession().replayGuard().place(); }

StatementInput::StatementInput(LineReader& reader, int fd, Session& session) : guard_(session.replayGuard()) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        guard_.watchInput(&reader, {status.st_dev, status.st_ino});
    }
}

StatementInput::~StatementInput() { guard_.watchInput(nullptr, {}); }

TokenList saveCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    if (!inSession()) [[unlikely]]
        return runAlone(saveCMD, std::move(tokens), engine);
    reportExtraTokens(tokens, 2, "SAVE");
    hintNameMissing(tokens, "SAVE");
    const std::string name(tokens.front());
    Session& session = currentSession();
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
    // A file that a SAVE within a replay rewrote is another file to OPEN.
    if (guard.replaying() && engine.getSavedCount() != savedBefore) guard.noteSaved(name + ".txt");
    if (!engine.savesWriteFiles()) guard.noteUnwrittenSave(name + ".txt");
    tokens.popFront();
    return tokens;
}

namespace {

// A Ctrl-C that stopped a line of each of the files below depth: each
// stopped within the line that opened the one above it.
void noteCancelledLines(Interrupted& cancelled, const ReplayGuard& guard, std::size_t depth) {
    for (std::size_t k = depth; k-- > 0;) {
        const ReplayGuard::File& file = guard.at(k);
        const std::string inner = cancelled.consequence();
        cancelled.setConsequence(
            fillText(Message::LineCancelled,
                     {std::to_string(file.line), file.path,
                      inner.empty() ? "" : fillText(Message::InnerConsequence, {inner}), linesBefore(file.line - 1)}));
    }
}

// A Ctrl-C noted between two lines of the innermost file: its replay stops
// there, and each file below it within the line that opened the one above.
void stopIfInterrupted(ReplayGuard& guard) {
    if (interruptRequested == 0) return;
    const ReplayGuard::File& innermost = guard.innermost();
    Interrupted cancelled;
    cancelled.setConsequence(
        innermost.line == 0 ? fillText(Message::OpenStoppedBeforeFirst, {innermost.path})
                            : fillText(Message::OpenStoppedAfter, {std::to_string(innermost.line), innermost.path}));
    clearInterrupt();
    noteCancelledLines(cancelled, guard, guard.depth() - 1);
    throw cancelled;
}

// The innermost file has no line left: what went wrong with it is said, and
// it leaves the stack.
void endInnermost(ReplayGuard& guard, DBEngine& engine, Session& session) {
    const LineReader& reader = guard.innermost().reader;
    if (reader.skippedLines() != 0) engine.markOutOfMemory();
    stopIfInterrupted(guard);
    if (const IoStatus& read = reader.status(); !read.ok()) {
        session.noteStatus(StatementStatus::OpenFailed);
        reportError(fillText(Message::ReadFailed, {read.path, read.reason()}));
    }
    guard.leave();
}

// Takes every file off the stack when the replay ends, however it ends.
class ReplayEnd {
public:
    explicit ReplayEnd(ReplayGuard& guard) : guard_(guard) {}
    ~ReplayEnd() { guard_.leaveAll(); }
    ReplayEnd(const ReplayEnd&) = delete;
    ReplayEnd& operator=(const ReplayEnd&) = delete;

private:
    ReplayGuard& guard_;
};

// Runs the lines of the innermost file of the stack until no file is left:
// a line that opens a file puts it on the stack, and its lines run next.
void replayFiles(DBEngine& engine, Session& session, ReplayGuard& guard) {
    const ReplayEnd end(guard);
    std::string_view line;
    while (guard.replaying()) {
        ReplayGuard::File& file = guard.innermost();
        // Each line is read straight into the command history's room for it.
        if (!file.reader.nextLine(line, engine.lineRoom())) {
            endInnermost(guard, engine, session);
            continue;
        }
        // A line that could not be held is a statement that did not run.
        if (file.reader.skippedLines() != 0) engine.markOutOfMemory();
        // Each replayed line is a statement of its own: a Ctrl-C stops the
        // replay after the line that runs, or within it, or while a line is
        // read. Tested here, so that a line pays no call for it.
        if (interruptRequested.load(std::memory_order_relaxed) != 0) stopIfInterrupted(guard);
        guard.countLine();
        if (session.stopsBeforeEndingLines()) stopIfEndingLine(line, file.line, engine);
        try {
            parseLine(line, engine, session);
        } catch (Interrupted& cancelled) {
            // The line opened no file: an OPEN puts its file on the stack only once it has opened it.
            noteCancelledLines(cancelled, guard, guard.depth());
            throw;
        }
    }
}

}  // namespace

TokenList openCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    if (!inSession()) [[unlikely]]
        return runAlone(openCMD, std::move(tokens), engine);
    reportExtraTokens(tokens, 2, "OPEN");
    hintNameMissing(tokens, "OPEN");
    const std::string path = std::string(tokens.front()) + ".txt";
    Session& session = currentSession();
    ReplayGuard& guard = session.replayGuard();
    // An engine whose SAVEs write nothing cannot tell what such a file would hold.
    if (!engine.savesWriteFiles() && guard.unwrittenSaveOf(path)) {
        reportError(fillText(Message::OpenUnwrittenSave, {path}));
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
    const ReplayedLinesNote noted(session, engine, typed);
    // At a terminal, a typed OPEN says which relations it made again.
    std::optional<RelationCensus> before;
    if (typed && session.hintsOn()) before.emplace(engine);
    // Nothing that may throw comes between the file's entering the stack and the replay that takes it off.
    if (!guard.enter(std::move(file), path)) {
        session.noteStatus(StatementStatus::OpenFailed);
        return tokens;
    }
    // Within a replay, the loop of the OPEN typed at the prompt runs the file's lines next.
    if (!typed) return tokens;
    {
        // The replayed lines take no headroom of the memory limit: that is for the lines typed next.
        const memory_limit::ReplayScope replayScope;
        replayFiles(engine, session, guard);
    }
    if (before) before->hintRecreated(engine, "OPEN " + std::string(tokens.front()) + " ;");
    return tokens;
}

}  // namespace dbms
