#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"
#include "store/io/LinkProtection.h"

namespace dbms {

// What the routes of a SAVE share: the file that the path leads to once
// links are followed (its directory, its name there, and the file itself when
// it exists), and the outcome (the first failure, and the warning of a save
// that is done but may not be durable yet).
class SaveTarget {
public:
    explicit SaveTarget(std::string path) : path_(std::move(path)) {}
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    // The path as the caller named it; every status carries it.
    const std::string& path() const { return path_; }

    // Records the failure (the first one counts) and returns the one recorded.
    IoStatus fail(int error, IoOperation operation);
    IoStatus fail(const IoStatus& failure) { return fail(failure.error, failure.operation); }
    const IoStatus& status() const { return status_; }
    // Why the file, committed, may not be on the disk yet; ok when it is.
    const IoStatus& warning() const { return warning_; }
    void warn(int error) { warning_ = IoStatus::failure(error, IoOperation::Sync, path_); }
    // Forgets the directory, the file and the failure: the choice starts again.
    void clear();

    // The directory the file is in, open for reading where it may be read
    // (so that it can be synced), else only reached (O_PATH).
    FileDescriptor directory;
    // The file's name in directory.
    std::string name;
    // The file as it is, open for writing; invalid when there is none, or
    // when it was closed to spare a descriptor (and is then known by
    // fileIdentity, see reopenFile).
    FileDescriptor file;
    struct stat fileStatus {};
    // Opens the file again where it was closed: the same file under the same
    // name, or false.
    bool reopenFile();
    void closeFile();
    // Syncs directory, after a new name was put in it; where it cannot be
    // synced alone, the file system through file.
    void syncDirectory(int newFile);

    // A file that was made by its path alone, with one descriptor: removed
    // unless keepCreated() is called.
    void created(const std::string& where);
    const std::string& createdPath() const { return createdPath_; }
    void keepCreated() { createdPath_.clear(); }

    LinkProtection protection;

private:
    std::string path_;
    FileIdentity fileIdentity_;
    std::string createdPath_;
    FileIdentity createdIdentity_;
    IoStatus status_;
    IoStatus warning_;
};

}  // namespace dbms
