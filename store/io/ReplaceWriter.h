#pragma once

#include <cstddef>
#include <vector>

#include "store/io/IoStatus.h"
#include "store/io/NewFile.h"
#include "store/io/SaveTarget.h"

namespace dbms {

// The Replace route: a regular file with one name is replaced by a new file,
// the same but for its text (mode, owner, group, extended attributes, inode
// flags), which takes the name by a rename once it is whole and synced.
class ReplaceWriter {
public:
    // Makes the new file. Where it cannot be the same file (an attribute that
    // cannot be read or given, a directory that takes no new file), succeeds
    // without it (replaces() is false) and target.file is left to be written
    // in place. Fails when the old file, closed to spare a descriptor, could
    // not be opened again.
    IoStatus open(SaveTarget& target);
    bool replaces() const { return replaces_; }
    IoStatus write(const char* data, std::size_t count) { return file_.write(data, count); }
    // Syncs the new file, renames it over the old one and syncs the directory.
    IoStatus commit(SaveTarget& target);

    // Whether a failure leaves the old file to be written in place after
    // all: the new file ran out of room (a write's ENOSPC or EDQUOT) while the
    // old one still holds its blocks, or the rename of commit() was refused
    // (EBUSY, EPERM, EXDEV: a file mounted over the name, a directory that
    // only grows).
    static bool leavesRoomInPlace(const IoStatus& writeFailure);
    bool renameRefused() const { return renameRefused_; }
    // The text written so far, read back, and the new file dropped.
    IoStatus takeText(std::vector<char>& text);

private:
    NewFile file_;
    bool replaces_ = false;
    bool renameRefused_ = false;
};

}  // namespace dbms
