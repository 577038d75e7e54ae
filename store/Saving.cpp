// Saving the command history of DBEngine to a database file.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "store/DBEngine.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/DurableFile.h"
#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/Progress.h"

namespace dbms {
namespace {

// Statements that a database file leaves out: they show or move databases
// rather than build them. The test is on the line's first token, after any
// white space, which must be the keyword exactly: a query whose target merely
// begins with a keyword (SHOWROOM <- ...) is written. A replayed file then
// never shows, saves or opens anything again. CLOSE lines are written, so
// that a replay removes what the session removed.
bool leftOutOfSave(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && isWhiteSpace(line[start])) ++start;
    line.remove_prefix(start);
    for (std::string_view keyword : {"SAVE", "SHOW", "OPEN"}) {
        if (line.starts_with(keyword) && (line.size() == keyword.size() || isWhiteSpace(line[keyword.size()]))) {
            return true;
        }
    }
    return false;
}

// False when the file could not be written, after the line that says why.
// writeLines(file) hands the file its lines. Running out of memory (the text
// of a file written in place is held whole) leaves the file as it was and
// goes to the caller.
template <typename WriteLines>
bool writeHistory(const std::string& path, WriteLines writeLines) {
    DurableFile file(path);
    IoStatus written = file.open();
    if (written.ok()) {
        // Cancelling leaves before commit(): the file stays as it was.
        writeLines(file);
        written = file.commit();
    }
    if (!written.ok()) {
        reportError(fillText(Message::SaveFailed, {written.path, written.reason()}));
        return false;
    }
    // The text is under the name; only its directory's entry may not be on the disk yet.
    const IoStatus& durable = file.warning();
    if (!durable.ok()) {
        reportError(fillText(Message::SavedNotDurable, {durable.path, durable.reason()}));
    }
    return true;
}

// Runs write; marks failed when it fails or throws, but for a Ctrl-C at a
// terminal, which the person asked for.
template <typename Write>
void markFailure(bool& failed, bool& lastFailed, Write write) {
    lastFailed = false;
    try {
        if (!write()) failed = lastFailed = true;
    } catch (const Interrupted&) {
        throw;
    } catch (...) {
        failed = lastFailed = true;
        throw;
    }
}

}  // namespace

void DBEngine::findKeptRuns() {
    // Recorded line by line, so that running out of memory leaves what was found.
    for (; keptRunsCover_ < commands.size(); ++keptRunsCover_) {
        if (!leftOutOfSave(commands[keptRunsCover_])) addToRuns(keptRuns_, keptRunsCover_);
    }
}

void DBEngine::forgetCommandsFrom(std::size_t first) noexcept {
    if (first >= commands.size()) return;
    commands.truncate(first);
    if (keptRunsCover_ > first) {
        while (!keptRuns_.empty() && keptRuns_.back().first >= first) keptRuns_.pop_back();
        if (!keptRuns_.empty() && keptRuns_.back().last > first) keptRuns_.back().last = first;
        keptRunsCover_ = first;
    }
    savedCount_ = std::min(savedCount_, first);
}

std::uint64_t DBEngine::keptBytes(std::size_t count) const {
    std::uint64_t bytes = 0;
    for (const RowRun& run : keptRuns_) {
        if (run.first >= count) break;
        const std::size_t end = std::min(run.last, count);
        for (std::size_t i = run.first; i < end; ++i) bytes += commands[i].size() + 1;
    }
    return bytes;
}

void DBEngine::save(std::string name) {
    if (!savesWriteFiles_) return;
    // The last entry is the SAVE statement itself.
    std::size_t count = commands.empty() ? 0 : commands.size() - 1;
    markFailure(saveFailed_, lastSaveFailed_, [&] {
        findKeptRuns();
        // The bytes to write are counted first only when someone watches the progress.
        const ProgressPhase phase(ProgressWork::Save, progressWatched() ? keptBytes(count) : 0);
        std::uint64_t bytes = 0;
        std::size_t lines = 0;
        bool written = writeHistory(name + ".txt", [&](DurableFile& file) {
            for (const RowRun& run : keptRuns_) {
                if (run.first >= count) break;
                const std::size_t end = std::min(run.last, count);
                forEachBlockPolled(end - run.first, [&](std::size_t first, std::size_t last) {
                    for (std::size_t i = first; i < last; ++i) {
                        const std::string_view line = commands[run.first + i];
                        file.writeLine(line);
                        bytes += line.size() + 1;
                    }
                    setProgress(bytes);
                });
                lines += end - run.first;
            }
        });
        if (written) {
            savedCount_ = commands.size();
            lastSaveBytes_ = bytes;
            savedLines_ = lines;
        }
        return written;
    });
}

void DBEngine::save() {
    if (!savesWriteFiles_) return;
    markFailure(saveFailed_, lastSaveFailed_, [&] {
        return writeHistory("savefile.txt", [&](DurableFile& file) {
            forEachPolled(commands.size(), [&](std::size_t i) { file.writeLine(commands[i]); });
        });
    });
}

}  // namespace dbms
