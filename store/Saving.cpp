// Saving the command history of DBEngine to a database file.
#include <cstdint>
#include <string_view>

#include "store/DBEngine.h"
#include "store/Interrupt.h"
#include "store/io/DurableFile.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// White space as the tokenizer reads it: blank, tab, line feed, vertical tab,
// form feed, carriage return.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Statements that a database file leaves out: they show or move databases
// rather than build them. The test is on the line's first token, after any
// white space, which must be the keyword exactly: a query whose target merely
// begins with a keyword (SHOWROOM <- ...) is written. A replayed file then
// never shows, saves or opens anything again. CLOSE lines are written, so
// that a replay removes what the session removed.
bool leftOutOfSave(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    line.remove_prefix(start);
    for (std::string_view keyword : {"SAVE", "SHOW", "OPEN"}) {
        if (line.starts_with(keyword) && (line.size() == keyword.size() || isBlank(line[keyword.size()]))) {
            return true;
        }
    }
    return false;
}

// False when the file could not be written, after the line that says why.
// Running out of memory (the text of a file written in place is held whole)
// leaves the file as it was and goes to the caller.
// lines counts the lines written.
template <typename Keep>
bool writeHistory(const std::string& path, const CommandHistory& commands, std::size_t count, Keep keep,
                  std::size_t& lines) {
    DurableFile file(path);
    bool written = file.open();
    lines = 0;
    if (written) {
        // Cancelling leaves before commit(): the file stays as it was.
        forEachPolled(count, [&](std::size_t i) {
            std::string_view line = commands[i];
            if (keep(line)) {
                file.writeLine(line);
                ++lines;
            }
        });
        written = file.commit();
    }
    if (!written) reportError("cannot save " + path + ": " + file.error());
    // The text is under the name; only its directory's entry may not be on the disk yet.
    if (written && !file.warning().empty()) {
        reportError("saved " + path + ", but it may not be on the disk yet: " + file.warning());
    }
    return written;
}

// Runs write; marks failed when it fails or throws, but for a Ctrl-C at a
// terminal, which the person asked for.
template <typename Write>
void markFailure(bool& failed, Write write) {
    try {
        if (!write()) failed = true;
    } catch (const Interrupted&) {
        throw;
    } catch (...) {
        failed = true;
        throw;
    }
}

}  // namespace

void DBEngine::save(std::string name) {
    if (!savesWriteFiles) return;
    // The last entry is the SAVE statement itself.
    std::size_t count = commands.empty() ? 0 : commands.size() - 1;
    markFailure(saveFailed, [&] {
        std::uint64_t bytes = 0;
        std::size_t lines = 0;
        bool written = writeHistory(
            name + ".txt", commands, count,
            [&bytes](std::string_view line) {
                if (leftOutOfSave(line)) return false;
                bytes += line.size() + 1;
                return true;
            },
            lines);
        if (written) {
            savedCount = commands.size();
            lastSaveBytes = bytes;
            savedLines = lines;
        }
        return written;
    });
}

void DBEngine::save() {
    if (!savesWriteFiles) return;
    markFailure(saveFailed, [&] {
        std::size_t lines = 0;
        return writeHistory(
            "savefile.txt", commands, commands.size(), [](std::string_view) { return true; }, lines);
    });
}

}  // namespace dbms
