/*
 * Repeats the kernel's sticky-directory checks in the process, from settings that current() reads
 * out of /proc and statuses the caller has already taken. Both checks return ok or EACCES and
 * touch no file themselves.
 */
#include "store/io/LinkProtection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "store/io/FileDescriptor.h"

namespace dbms {
namespace {

int readSetting(const char* path) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return 0;
    char text[16] = {};
    ssize_t length = ::read(file.get(), text, sizeof text - 1);
    // Only the first digit counts: "2\n" gives 2, and an empty or non-numeric text gives 0, which
    // turns the check off.
    if (length <= 0 || text[0] < '0' || text[0] > '9') return 0;
    return text[0] - '0';
}

bool stickyAndWorldWritable(const struct stat& directory) {
    // Both bits are needed: mode 1777 qualifies, 0777 and 1775 do not.
    return (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

IoStatus refused() { return IoStatus::failure(EACCES, IoOperation::Open); }

}  // namespace

LinkProtection LinkProtection::current() {
    return {readSetting("/proc/sys/fs/protected_symlinks"), readSetting("/proc/sys/fs/protected_regular"),
            readSetting("/proc/sys/fs/protected_fifos")};
}

IoStatus LinkProtection::followRefusal(const struct stat& directory, const struct stat& link, uid_t follower) const {
    if (symlinks == 0 || link.st_uid == follower) return {};
    if (!stickyAndWorldWritable(directory) || directory.st_uid == link.st_uid) return {};
    return refused();
}

IoStatus LinkProtection::openRefusal(const struct stat& directory, const struct stat& file, uid_t opener) const {
    if ((directory.st_mode & S_ISVTX) == 0) return {};
    // Other file types, such as devices, get level 0 and are never refused.
    int level = S_ISREG(file.st_mode) ? regular : S_ISFIFO(file.st_mode) ? fifos : 0;
    if (level == 0 || file.st_uid == directory.st_uid || file.st_uid == opener) return {};
    if ((directory.st_mode & S_IWOTH) != 0) return refused();
    // A sticky directory writable by its group but not by others, such as mode 1775, refuses only
    // from level 2.
    if ((directory.st_mode & S_IWGRP) != 0 && level >= 2) return refused();
    return {};
}

}  // namespace dbms
