#pragma once

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/file/ReplayProgress.h"
#include "parser/Session.h"
#include "store/DBEngine.h"
#include "store/Relation.h"

namespace dbms {

// Starts engine as a dbms run starts, with the demonstration relations
// (whose display is kept from the screen), and with SAVE lines that write no
// file: the engine of a replay or of a check.
void startScratchEngine(DBEngine& engine);

// The relations of an engine so started, in registry order: those its
// statements made, and the demonstration relations that are left before
// them when withDemos. They stay valid until the engine changes.
std::vector<const Relation*> relationsOf(const DBEngine& engine, bool withDemos);

// An engine of its own in which a database file is replayed to be read: it
// starts as a dbms run starts, with the demonstration relations, replays
// the file as the statement OPEN name ; typed at the prompt does, with all
// that the replay writes kept from standard output and standard error, and
// no SAVE within it writes a file. A line that would end a dbms run ends the
// replay; the relations made before it stay.
class DatabaseReplay {
public:
    DatabaseReplay();

    // Notes the place of the replays that follow in progress (nullptr: none),
    // whose line names them after action ("show"); open begins and ends it.
    void reportTo(ReplayProgress* progress, std::string action) {
        progress_ = progress;
        action_ = std::move(action);
    }
    // Replays name + ".txt"; false when a line of it ended the run.
    bool open(const std::string& name);
    // Runs the lines of script as the prompt loop runs piped lines, each a
    // statement of its own; false when one of them ended the run.
    bool run(std::string_view script);

    const DBEngine& engine() const { return engine_; }
    // The relations in registry order: those the file made, and the
    // demonstration relations that are left before them when withDemos.
    // They stay valid as long as the replay.
    std::vector<const Relation*> relations(bool withDemos) const;

    // The status a line that ended the run gave, and the line.
    int endStatus() const { return endStatus_; }
    const std::string& endLine() const { return endLine_; }
    // What the replay wrote on standard error.
    std::string errorText() const { return errors_.str(); }

private:
    bool replay(const std::function<void()>& statements);

    DBEngine engine_;
    // The session the engine's statements run in.
    Session session_;
    ReplayProgress* progress_ = nullptr;
    std::string action_;
    int endStatus_ = 0;
    std::string endLine_;
    std::ostringstream errors_;
};

}  // namespace dbms
