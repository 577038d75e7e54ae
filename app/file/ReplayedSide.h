#pragma once

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/file/ReplayProgress.h"
#include "store/DBEngine.h"
#include "store/Relation.h"

namespace dbms {

// One side of a comparison: a database file or any statement script, read
// from its file or standard input and run in an engine of its own, line by
// line as dbms runs a script fed to it, with all it writes kept from the
// screen and no SAVE within it writing a file (OPEN lines open their files
// through OPEN's own guards). The engine starts as a dbms run starts, with
// the demonstration relations. A line that would end a dbms run ends the
// replay; the relations made before it stay, and end() says where.
class ReplayedSide {
public:
    // Where the run ended before the end of its file.
    struct End {
        // The line of the file (from 1), and the status the run ended with.
        std::size_t line = 0;
        int status = 0;
        // The statement that ended the run: that line, or a line of a file
        // its OPEN replayed (nested).
        std::string statement;
        bool nested = false;
        // Why it ends the run, as the hint at a terminal says it; "" for EXIT.
        std::string hint;
    };

    ReplayedSide();
    ReplayedSide(const ReplayedSide&) = delete;
    ReplayedSide& operator=(const ReplayedSide&) = delete;

    // Reads the file that operand names and replays it: "-" is standard
    // input; another operand is the file of that name when there is one
    // (not a directory), or else the database file operand + ".txt". False,
    // after one line "dbms-file: ..." on standard error that names role
    // (EXPECTED or ACTUAL), when it cannot be opened or read, is a FIFO or a
    // device or has an OPEN line that reaches one (which could wait for
    // ever), or the replay ran out of memory.
    bool replay(const std::string& operand, const std::string& role);
    // Where replay() notes how far it is, once a block of lines.
    void reportTo(ReplayProgress* progress) { progress_ = progress; }

    // The file as the report names it ("-" for standard input).
    const std::string& file() const { return file_; }
    // Set when a line other than a last EXIT ended the run.
    const std::optional<End>& end() const { return end_; }
    // What the replay wrote on standard error.
    std::string errorText() const { return errors_.str(); }
    // The relations in registry order, the demonstration relations only when withDemos.
    std::vector<const Relation*> relations(bool withDemos) const;

private:
    bool replayStandardInput(const std::string& role);
    // Runs each line that nextLine(line) gives until it gives false or the run ends.
    template <typename NextLine>
    void runLines(NextLine nextLine);
    // False, after the message, when the replay ran out of memory.
    bool replayedWhole(const std::string& role);

    DBEngine engine_;
    std::string file_;
    std::optional<End> end_;
    std::ostringstream errors_;
    ReplayProgress* progress_ = nullptr;
};

}  // namespace dbms
