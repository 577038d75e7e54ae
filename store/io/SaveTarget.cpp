#include "store/io/SaveTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dbms {

SaveTarget::~SaveTarget() {
    if (createdPath_.empty()) return;
    struct stat status {};
    if (::lstat(createdPath_.c_str(), &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == createdIdentity_) {
        ::unlink(createdPath_.c_str());
    }
}

IoStatus SaveTarget::fail(int error, IoOperation operation) {
    if (status_.ok()) status_ = IoStatus::failure(error, operation, path_);
    return status_;
}

void SaveTarget::clear() {
    file.reset();
    directory.reset();
    status_ = {};
}

void SaveTarget::closeFile() {
    fileIdentity_ = {fileStatus.st_dev, fileStatus.st_ino};
    file.reset();
}

bool SaveTarget::reopenFile() {
    if (file.valid()) return true;
    file.reset(::openat(directory.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.valid() && identityOf(file.get()) == fileIdentity_) return true;
    file.reset();
    return false;
}

void SaveTarget::syncDirectory(int newFile) {
    if (::fsync(directory.get()) == 0) return;
    int error = errno;
    // A directory reached without read access cannot be synced (EBADF), nor
    // can every file system's directories (EINVAL): syncing the whole file
    // system, through the new file, syncs it too.
    if ((error == EBADF || error == EINVAL) && ::syncfs(newFile) == 0) return;
    warn(errno);
}

void SaveTarget::created(const std::string& where) {
    createdPath_ = where;
    createdIdentity_ = identityOf(file.get());
}

}  // namespace dbms
