// Saving the command history of DBEngine to a database file.
#include <string_view>

#include "store/AtomicFile.h"
#include "store/DBEngine.h"
#include "store/Output.h"

namespace dbms {
namespace {

// Statements that a database file leaves out: they show or move databases
// rather than build them. The test is on the line's first characters.
bool leftOutOfSave(std::string_view line) {
    return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
           line.starts_with("CLOSE");
}

template <typename Keep>
void writeHistory(const std::string& path, const CommandHistory& commands, std::size_t count, Keep keep) {
    AtomicFile file(path);
    bool written = file.open();
    if (written) {
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view line = commands[i];
            if (keep(line)) file.writeLine(line);
        }
        written = file.commit();
    }
    if (!written) reportError("cannot save " + path + ": " + file.error());
}

}  // namespace

void DBEngine::save(std::string name) const {
    // The last entry is the SAVE statement itself.
    std::size_t count = commands.empty() ? 0 : commands.size() - 1;
    writeHistory(name + ".txt", commands, count, [](std::string_view line) { return !leftOutOfSave(line); });
}

void DBEngine::save() const {
    writeHistory("savefile.txt", commands, commands.size(), [](std::string_view) { return true; });
}

}  // namespace dbms
