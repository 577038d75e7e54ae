#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/io/CreateWriter.h"
#include "store/io/InPlaceWriter.h"
#include "store/io/IoStatus.h"
#include "store/io/ReplaceWriter.h"
#include "store/io/SaveTarget.h"
#include "store/io/StreamWriter.h"
#include "store/io/TargetResolution.h"

namespace dbms {

// Writes the file that a path names as an open for writing, truncating, would
// write it: it fails exactly where that open would (with its reason, the
// kernel's protections of links in sticky directories included), follows
// symbolic links and leaves them links, creates the target of a dangling one,
// and keeps the file's mode, owner, group, extended attributes (its ACL) and
// other names (hard links).
//
// Where the file system allows, the file is replaced whole or not at all, and
// durably (the Create and Replace routes): the text goes to an unnamed file in
// the target's directory, which is synced, then takes the name in one step;
// the directory is synced after. Until then nothing named holds the new text,
// so a process killed at any moment leaves the file with its old contents or
// its new ones, and no partial file under any name.
//
// Where a new file would not be the same file, or cannot take the name, the
// text is written in place, as the open for writing does (the InPlace and
// Stream routes): when the directory may not be written or only grows
// (append-only), when the file has several names, is mounted over the name,
// has an owner, group or extended attribute that a new file cannot be given,
// when the disk has room for the new text only in place of the old, when the
// process has no descriptor to spare, or when it is no regular file (a FIFO,
// a device such as /dev/null, a file of /proc). In place, the text is held
// until commit(), which checks the file-size limit and makes sure of the room
// beyond the old size before it writes over the old text from its start, and
// truncates to the new length last: a failure that can be known before the
// first byte is written leaves the old file as it was, and a kill within the
// write leaves the new text's first part over the old text.
//
// The path is resolved by resolveTarget (TargetResolution.h) into a
// SaveTarget, which the routes share; each route has a writer of its own,
// which knows no other. DurableFile chooses the writer, holds the text not yet
// written, and makes the one move between routes: a Replace that cannot go
// on falls back to InPlace.
class DurableFile {
public:
    enum class Route {
        None,     // not open, or the open failed
        Create,   // no file had the name: an unnamed file takes it
        Replace,  // a regular file: an unnamed file replaces it
        InPlace,  // a regular file, rewritten where it is
        Stream,   // a FIFO, a device or a file of /proc, written as the text comes
    };

    explicit DurableFile(std::string path) : target_(std::move(path)) {}
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile() = default;

    // Chooses the route. Fails exactly where an open for writing would, with
    // its errno; nothing on disk has changed then. A failure's path is the
    // one the file was made with.
    IoStatus open();
    void writeLine(std::string_view line) {
        if (route_ != Route::InPlace && buffer_.size() + line.size() + 1 > kBlock) writeBuffer();
        buffer_.insert(buffer_.end(), line.begin(), line.end());
        buffer_.push_back('\n');
    }
    // Fails when the text could not all be written under the name. On the
    // Create and Replace routes nothing named has changed then, nor in place
    // when the failure could be known before writing. The first failure is
    // the one reported: a commit() after a failed open() gives open()'s.
    IoStatus commit();

    // The route chosen; None again after a failure.
    Route route() const { return route_; }
    // Whether commit() began to write over the old file's own bytes (the
    // route in place, also when a failure led to it): then a failed commit
    // may have left the new text under the name, or its first part over the old.
    bool wroteInPlace() const { return wroteInPlace_; }
    // After a commit() that succeeded: why the file may not be on the disk
    // yet (its directory could not be synced, IoOperation::Sync); ok when it is.
    const IoStatus& warning() const { return target_.warning(); }

private:
    // Text is written in blocks of this size (except in place, where it is held whole).
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    // Records the failure (the first one counts) and leaves the route.
    IoStatus fail(const IoStatus& failure);
    void clearRoute();
    // Takes the route for what resolving the path found; Found::Lean where a
    // new file found no descriptor, else Failed or what was found.
    Found chooseWriter(Found found);
    void writeBuffer();
    IoStatus writeBlock();
    // The one move between routes: from Replace to InPlace, with the text
    // written so far read back from the new file, which is dropped.
    bool fallBackToInPlace();
    IoStatus commitInPlace();
    void flushWhereStandardOutput() const;

    // Declared first: the writers' temporary names are removed in its directory.
    SaveTarget target_;
    std::variant<std::monostate, CreateWriter, ReplaceWriter, InPlaceWriter, StreamWriter> writer_;
    Route route_ = Route::None;
    bool wroteInPlace_ = false;
    // Text not yet written; on the InPlace route, all of it. A write that
    // fails before commit() is the target's status, which commit() reports.
    std::vector<char> buffer_;
};

}  // namespace dbms
