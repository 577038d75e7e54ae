#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"
#include "store/io/LinkProtection.h"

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
class DurableFile {
public:
    enum class Route {
        None,     // not open, or the open failed
        Create,   // no file had the name: an unnamed file takes it
        Replace,  // a regular file: an unnamed file replaces it
        InPlace,  // a regular file, rewritten where it is
        Stream,   // a FIFO, a device or a file of /proc, written as the text comes
    };

    explicit DurableFile(std::string path);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Chooses the route. Fails exactly where an open for writing would, with
    // its errno; nothing on disk has changed then. A failure's path is the
    // one the file was made with.
    IoStatus open();
    void writeLine(std::string_view line);
    // Fails when the text could not all be written under the name. On the
    // Create and Replace routes nothing named has changed then, nor in place
    // when the failure could be known before writing. The first failure is
    // the one reported: a commit() after a failed open() gives open()'s.
    IoStatus commit();

    Route route() const { return route_; }
    // After a commit() that succeeded: why the file may not be on the disk
    // yet (its directory could not be synced, IoOperation::Sync); ok when it is.
    const IoStatus& warning() const { return warning_; }

private:
    // How far choosing a route got: chosen, failed, to be chosen again (the
    // name changed under it), or to be made with one descriptor.
    enum class Step { Done, Failed, Again, Lean };

    // Records the failure (the first one counts) and leaves the route.
    IoStatus fail(int error, IoOperation operation);
    IoStatus fail(const IoStatus& failure);
    Step failStep(int error, IoOperation operation);
    Step failStep(const IoStatus& failure);
    void clearRoute();
    Step followLinks(std::string& where, bool& kernelFollows);
    Step openDirectory(const std::string& where);
    Step chooseRoute();
    IoStatus chooseReplacement(const struct stat& status);
    bool nameCanBeReplaced() const;
    IoStatus openByPath(const std::string& where, bool kernelFollows);
    void flushWhereStandardOutput() const;
    IoStatus makeUnnamedFile(unsigned mode);
    void dropNewFile();
    void writeBuffer();
    IoStatus writeBlock();
    bool switchToInPlace();
    bool reopenExisting();
    IoStatus commitReplacement();
    IoStatus commitInPlace();
    void syncDirectory();

    std::string path_;
    LinkProtection protection_;
    // The file that the path leads to once symbolic links are followed: its
    // directory, and its name within it.
    FileDescriptor directory_;
    std::string name_;
    // The file as it is (InPlace, Stream), or the new one (Create, Replace).
    FileDescriptor file_;
    // On the Replace route, the file as it is, for writing in place after
    // all; closed where no descriptor was left for it, and then known by its
    // identity.
    FileDescriptor existing_;
    FileIdentity existingIdentity_;
    // A name the new file holds on its way to the target's; removed unless
    // it was renamed.
    std::string temporaryName_;
    // A file that open() made by its name, with one descriptor: removed
    // unless the text was committed.
    std::string createdPath_;
    FileIdentity createdIdentity_;
    Route route_ = Route::None;
    // Text not yet written; on the InPlace route, all of it.
    std::vector<char> buffer_;
    off_t written_ = 0;
    // A write that failed before commit(), reported by it.
    IoStatus writeFailure_;
    IoStatus status_;
    IoStatus warning_;
};

}  // namespace dbms
