#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/io/FileDescriptor.h"

namespace dbms {

// Writes the file that a path names as an open for writing, truncating, would
// write it: it fails exactly where that open would (with its reason), follows
// symbolic links and leaves them links, creates the target of a dangling one,
// and keeps the file's mode, owner, group and other names (hard links).
//
// Where the file system allows, the file is replaced whole or not at all, and
// durably (the Create and Replace routes): the text goes to an unnamed file in
// the target's directory, which is synced, then takes the name in one step;
// the directory is synced after. Until then nothing named holds the new text,
// so a process killed at any moment leaves the file with its old contents or
// its new ones, and no partial file under any name.
//
// Where a new file would not be the same file, the text is written in place,
// as the open for writing does (the InPlace and Stream routes): when the
// directory may not be written, when the file has several names, when its
// owner or group cannot be given to a new file, or when it is no regular file
// (a FIFO, a device such as /dev/null). In place, the text is held until
// commit(), which checks the file-size limit and reserves the disk space
// before it truncates, so that the file is partial only during one write of
// text already made; a kill within that write still leaves a part.
class DurableFile {
public:
    enum class Route {
        None,     // not open, or the open failed
        Create,   // no file had the name: an unnamed file takes it
        Replace,  // a regular file: an unnamed file replaces it
        InPlace,  // a regular file, rewritten where it is
        Stream,   // a FIFO or a device, written as the text comes
    };

    explicit DurableFile(std::string path);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Chooses the route. False, with error() set, exactly where an open for
    // writing would fail; nothing on disk has changed then.
    bool open();
    void writeLine(std::string_view line);
    // False, with error() set, when the text could not all be written and
    // made durable under the name. On the Create and Replace routes nothing
    // named has changed then.
    bool commit();

    Route route() const { return route_; }
    // Why open() or commit() failed, as the system words it.
    const std::string& error() const { return error_; }

private:
    bool fail(int errorNumber);
    bool followLinks(std::string& where);
    bool openDirectory(const std::string& where);
    bool chooseRoute();
    int makeUnnamedFile(unsigned mode);
    void writeBuffer();
    bool commitReplacement();
    bool commitInPlace();
    bool syncDirectory();

    std::string path_;
    // The file that the path leads to once symbolic links are followed: its
    // directory, and its name within it.
    FileDescriptor directory_;
    std::string name_;
    // The file as it is (InPlace, Stream), or the new one (Create, Replace).
    FileDescriptor file_;
    // A name the new file holds on its way to the target's; removed unless
    // it was renamed.
    std::string temporaryName_;
    Route route_ = Route::None;
    // Text not yet written; on the InPlace route, all of it.
    std::vector<char> buffer_;
    off_t written_ = 0;
    int writeError_ = 0;
    std::string error_;
};

}  // namespace dbms
