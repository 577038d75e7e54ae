#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"
#include "store/io/RoomText.h"

namespace dbms {

// The files OPEN is replaying, and its guard against a replay without end.
//
// A file that SAVE writes never holds an OPEN line (the save leaves them
// out), so a replay reaches an OPEN only through a file that a person wrote,
// which does not change while it is replayed unless a SAVE of this process
// rewrites it, and then it holds no OPEN line any more. A replay that would
// never end must therefore pass through the same file, unchanged, twice on
// the stack of files being replayed; every other replay ends, however large
// it grows. So OPEN refuses a file only when that file (its device and
// inode), not rewritten by a SAVE of this process since it was opened, is
// being replayed already; nothing else is counted. A SAVE in place keeps the
// inode, so the guard counts the SAVEs that rewrote each file (its version).
//
// The replays iterate rather than recurse: the OPEN typed at the prompt
// replays the innermost file of the stack line by line, and an OPEN within a
// replay only puts its file on the stack, so that files nest as deep as the
// process has descriptors and memory, never as deep as the C++ stack.
//
// A replayed file is read as it was when its OPEN began: before a SAVE
// within the replay writes a file that is being replayed, the replay takes
// the rest of that file into memory, and a file that standard output writes
// is taken into memory when it is opened, as its replay would otherwise read
// what its own lines write, without end. Its descriptor stays open until its
// replay ends (a name under /proc/self/fd still reaches it), but for a FIFO's,
// which is closed so that the SAVE waits for a reader as it would for anyone
// else's.
class ReplayGuard {
public:
    // Longer than any line of a database: a longer line of a replayed file is skipped.
    static constexpr std::size_t kMaxLineLength = std::size_t{1} << 30;

    // One file being replayed.
    struct File {
        File(FileDescriptor opened, std::string name);
        FileDescriptor descriptor;
        LineReader reader;
        std::string path;
        FileIdentity identity;
        // The rewrites of identity by SAVEs of this process when the file was opened.
        std::uint64_t version = 0;
        bool regular = false;
        // The number of the line that runs, from 1; 0 before the first.
        std::size_t line = 0;
    };

    // True while a database file is being replayed.
    bool replaying() const { return !replaying_.empty(); }
    // The number of files being replayed.
    std::size_t depth() const { return replaying_.size(); }
    // The file being replayed at depth k, from 0, the outermost.
    File& at(std::size_t k) { return *replaying_[k]; }
    const File& at(std::size_t k) const { return *replaying_[k]; }
    // The file whose lines run now.
    File& innermost() { return *replaying_.back(); }
    // A statement typed at the prompt begins. Inline: it runs for every statement.
    void beginStatement() { replayedLines_ = 0; }

    // Puts the file opened as descriptor, which path names, on the stack.
    // False, after the message on standard output, when it is being replayed
    // already and unchanged; the caller then does not replay it.
    bool enter(FileDescriptor descriptor, const std::string& path);
    // Notes the lines replayed and the bytes of the outermost file read, for a progress line.
    void noteReplayPlace() const;
    // Takes the innermost file off the stack and closes it.
    void leave();
    // Takes every file off the stack: the replay ends.
    void leaveAll();
    // The line about to run is counted, as a line of the innermost file.
    void countLine() {
        ++replayedLines_;
        ++replaying_.back()->line;
    }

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
    // A SAVE within a replay rewrote the file that path names now.
    void noteSaved(const std::string& path);

    // For an engine whose SAVEs write nothing (a check of a script): a SAVE
    // would have written path, and whether an OPEN of path would replay what
    // such a SAVE wrote, which the file does not hold.
    void noteUnwrittenSave(const std::string& path);
    bool unwrittenSaveOf(const std::string& path) const;

private:
    using Key = std::pair<dev_t, ino_t>;

    // The files being replayed, outermost first; each in memory of its own,
    // which stays where it is while others are put on the stack.
    std::vector<std::unique_ptr<File>> replaying_;
    // The rewrites by SAVEs of files while a replay runs; forgotten when it ends.
    std::map<Key, std::uint64_t> rewrites_;
    LineReader* input_ = nullptr;
    FileIdentity inputIdentity_;
    std::size_t replayedLines_ = 0;
    // What SAVEs that wrote nothing would have written: the files' identities
    // and, for files they would have made, their paths made absolute.
    std::vector<Key> unwrittenFiles_;
    std::vector<std::string> unwrittenPaths_;
};

}  // namespace dbms
