#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"
#include "store/io/RoomText.h"

namespace dbms {

// OPEN's guard against replays that would not end, or not in reasonable time.
// It counts only work that is done, and refuses only:
//  - a file that is being replayed already, which would open itself again
//    without end (directly or through other files);
//  - a file that would nest more than kMaxOpenDepth deep: that open alone;
//  - an open, once the files that were opened from a file opened from a file
//    have done more than kMaxNestedWork lines of work within one statement
//    typed at the prompt (a line replayed counts one, an open kOpenWork), as
//    files that each open the next twice double the work at every level;
//  - a line, once the lines replayed within one typed statement from files
//    that SAVEs of that statement wrote exceed the other lines of the
//    history by more than kMaxFedBackLines, as a file that saves itself
//    while another opens it again and again doubles the history with every
//    open;
//  - a line, once the SAVEs that ran within the replays of one typed
//    statement, after it first replayed a line of a file that its own SAVEs
//    wrote, have written more than kMaxSavedBytes (a failed SAVE writes
//    nothing).
// Past one of the last three the rest of the typed statement does not run.
// A file that replays no line (missing, unreadable, empty) costs nothing but
// its open, and a file once opened is replayed whole whatever its size
// unless it is one that the statement's SAVEs wrote: no database this
// program can hold in memory reaches a limit without files that open one
// another.
//
// A replayed file is read as it was when its OPEN began: before a SAVE
// within the replay writes a file that is being replayed, the replay takes
// the rest of that file into memory.
class ReplayGuard {
public:
    static constexpr std::size_t kMaxOpenDepth = 100;
    static constexpr std::size_t kMaxNestedWork = std::size_t{1} << 24;
    // About what an open costs, against a line.
    static constexpr std::size_t kOpenWork = 64;
    static constexpr std::size_t kMaxFedBackLines = std::size_t{1} << 22;
    static constexpr std::uint64_t kMaxSavedBytes = std::uint64_t{1} << 30;
    // Longer than any line of a database: a longer line of a replayed file is skipped.
    static constexpr std::size_t kMaxLineLength = std::size_t{1} << 30;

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
    // Starts the count afresh, for a statement typed at the prompt, which
    // finds historyLines lines in the history. Inline: it runs once for
    // every statement.
    void beginStatement(std::size_t historyLines) {
        otherLines_ = historyLines;
        // Only an OPEN counts: the rest stays as it was until one.
        if (!opened_) return;
        opened_ = false;
        stopped_ = false;
        nestedWork_ = 0;
        fedBackLines_ = 0;
        replayedLines_ = 0;
        savedBytes_ = 0;
        if (!saved_.empty()) saved_.clear();
    }

    // Whether OPEN may try to open path now; false after the message that says why.
    bool mayOpen(const std::string& path);
    // Puts the opened file, which reader reads from descriptor, on the stack. False,
    // after the message, when it is being replayed already; the caller then
    // does not replay it.
    bool enter(FileDescriptor& descriptor, LineReader& reader, const std::string& path);
    // The replay of the file enter() last put on the stack.
    Replay replay() { return Replay(*this, replaying_.size() - 1); }

    // Where the replay is, innermost file first: "line 3 of b.txt, opened by
    // line 5 of a.txt"; "" when no file is being replayed.
    std::string place() const;
    // The same, into text: for the message that memory has run out.
    void placeInto(RoomText& text) const noexcept;
    // The lines replayed so far within the typed statement, the one that runs included.
    std::size_t linesReplayed() const { return replayedLines_; }

    // Before a SAVE writes path: every file being replayed that path leads
    // to, and the watched input, is read to its end now, so that reading goes
    // on with the text it had. Throws std::bad_alloc when that text cannot be held.
    void beforeSave(const std::string& path);
    // The statements typed at the prompt come from reader, which reads a
    // regular file of that identity: before a SAVE writes that file, the
    // rest of it is read too. nullptr when they do not.
    void watchInput(LineReader* reader, FileIdentity identity) {
        input_ = reader;
        inputIdentity_ = identity;
    }

    // Notes the file that a SAVE within a replay wrote, as path names it now,
    // and the bytes it wrote.
    void noteSaved(const std::string& path, std::uint64_t bytes);

private:
    struct File {
        FileIdentity identity;
        // Stays the same when a replayed SAVE replaces the file.
        std::string canonical;
        std::string path;
        FileDescriptor* descriptor;
        LineReader* reader;
        bool fedBack;
        // The number of the line that runs.
        std::size_t line;
    };

    // Inline for a line of a file opened at the prompt or from such a file,
    // that no SAVE of the statement wrote: the step of every replayed line.
    bool mayRunLine(std::size_t index) {
        File& file = replaying_[index];
        if (stopped_ || index >= 2 || file.fedBack) return mayRunCountedLine(file, index);
        ++otherLines_;
        ++replayedLines_;
        ++file.line;
        return true;
    }
    bool mayRunCountedLine(File& file, std::size_t index);
    void leave();
    // Ends the typed statement here, after the line on standard error.
    void stop(const std::string& why);

    // The files being replayed, outermost first.
    std::vector<File> replaying_;
    LineReader* input_ = nullptr;
    FileIdentity inputIdentity_;
    // Set for the rest of the typed statement once a budget is spent: no
    // further line runs and no further file opens.
    bool stopped_ = false;
    // Whether an OPEN asked mayOpen since the typed statement began: every
    // count below but otherLines_ changes only after that.
    bool opened_ = false;
    std::size_t nestedWork_ = 0;
    std::size_t fedBackLines_ = 0;
    // The lines of the history that did not come from files the statement's SAVEs wrote.
    std::size_t otherLines_ = 0;
    std::size_t replayedLines_ = 0;
    std::uint64_t savedBytes_ = 0;
    std::set<std::pair<dev_t, ino_t>> saved_;
};

}  // namespace dbms
