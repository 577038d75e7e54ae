#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/io/FileDescriptor.h"

namespace dbms {

// OPEN's guard against replays that would not end, or not in reasonable time.
// It refuses only those:
//  - a file that is being replayed already, which would open itself again
//    without end (directly or through other files);
//  - files nested more than kMaxOpenDepth deep;
//  - more than kMaxNestedOpens files opened, within one statement typed at
//    the prompt, from files that were themselves opened from a file, as files
//    that each open the next twice would double the work at every level;
//  - more than kMaxFedBackLines lines, within one typed statement, replayed
//    from files that SAVEs of that statement wrote or written by SAVEs within
//    the replay of such files, as a file that saves itself while another
//    opens it again and again doubles the history, and the work of its
//    SAVEs, with every open.
// A file that replays no line (missing, unreadable, empty) counts toward no
// limit, and a database file opened by a statement typed at the prompt is
// replayed whole whatever its size: no database this program can hold in
// memory reaches a limit without files that open one another.
class ReplayGuard {
public:
    static constexpr std::size_t kMaxOpenDepth = 100;
    static constexpr std::size_t kMaxNestedOpens = 10000;
    static constexpr std::size_t kMaxFedBackLines = std::size_t{1} << 22;

    // One file's replay, from its open to its end: while it lives the file is
    // on the guard's stack.
    class Replay {
    public:
        Replay(ReplayGuard& guard, std::size_t index) : guard_(guard), index_(index) {}
        ~Replay() { guard_.leave(); }
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;

        // Whether the next line of the file may run; false, after the
        // message that says why, when it may not, and then for the rest of
        // the file.
        bool mayRunLine() { return guard_.mayRunLine(index_); }
        // The number of the line that runs, from 1; 0 before the first.
        std::size_t line() const { return guard_.replaying_[index_].line; }

    private:
        ReplayGuard& guard_;
        std::size_t index_;
    };

    // True while a database file is being replayed.
    bool replaying() const { return !replaying_.empty(); }
    // Starts the count afresh, for a statement typed at the prompt. Inline:
    // it runs once for every statement.
    void beginStatement() {
        exhausted_ = false;
        stopped_ = false;
        nestedOpens_ = 0;
        fedBackLines_ = 0;
        if (!saved_.empty()) saved_.clear();
    }

    // Whether OPEN may try to open path now; false after the message that says why.
    bool mayOpen(const std::string& path);
    // Puts the opened file on the stack. False, after the message, when it is
    // being replayed already; the caller then does not replay it.
    bool enter(int fd, const std::string& path);
    // The replay of the file enter() last put on the stack.
    Replay replay() { return Replay(*this, replaying_.size() - 1); }

    // Where the replay is, innermost file first: "line 3 of b.txt, opened by
    // line 5 of a.txt"; "" when no file is being replayed.
    std::string place() const;

    // Notes the file that a SAVE within a replay wrote, as path names it now,
    // and the lines it may have written (at most the history's).
    void noteSaved(const std::string& path, std::size_t lines);

private:
    struct File {
        FileIdentity identity;
        // Stays the same when a replayed SAVE replaces the file.
        std::string canonical;
        std::string path;
        bool fedBack;
        bool started;
        // The number of the line that runs.
        std::size_t line;
    };

    bool mayRunLine(std::size_t index);
    void leave();
    // Adds to the work of fed-back files; false once it is past the limit.
    bool countFedBack(std::size_t lines);

    // The files being replayed, outermost first.
    std::vector<File> replaying_;
    // Set for the rest of the typed statement once its files have nested too
    // deep or opened too many others: from then on OPEN refuses, so that
    // files opening one another in a lattice end.
    bool exhausted_ = false;
    // Set for the rest of the typed statement once its files have replayed
    // too many lines its own SAVEs wrote: no further line runs.
    bool stopped_ = false;
    std::size_t nestedOpens_ = 0;
    std::size_t fedBackLines_ = 0;
    // How many files on the stack a SAVE of the statement wrote.
    std::size_t fedBackOpen_ = 0;
    std::set<std::pair<dev_t, ino_t>> saved_;
};

// The guard of the process (see Parser.h).
inline ReplayGuard& replayGuard() {
    static ReplayGuard guard;
    return guard;
}

}  // namespace dbms
