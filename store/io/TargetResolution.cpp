#include "store/io/TargetResolution.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "store/io/Interrupt.h"
#include "store/io/PathStatus.h"

namespace dbms {
namespace {

// As the system's own limit on symbolic links followed in one path.
constexpr int kMostLinks = 40;
// What followLinks and openDirectory return when the next step is to be taken.
constexpr Found kGoOn = Found::Missing;

Found failed(SaveTarget& target, int error) {
    static_cast<void>(target.fail(error, IoOperation::Open));
    return Found::Failed;
}

Found failed(SaveTarget& target, const IoStatus& failure) {
    static_cast<void>(target.fail(failure));
    return Found::Failed;
}

bool descriptorsRunOut(int error) { return error == EMFILE || error == ENFILE; }

// The kernel follows a link of /proc (/proc/self/fd/2, which /dev/stderr
// names) to the open file itself, whatever the text the link reads as
// ("pipe:[...]", "... (deleted)").
bool onProc(const std::string& directory) {
    struct statfs system {};
    return ::statfs(directory.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// The files of the kernel's own file systems are written as streams: they
// cannot be replaced, and are not synced.
bool onKernelFileSystem(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return false;
    switch (system.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Where an fd's file is mounted; 0 when the system cannot say.
std::uint64_t mountOf(int fd) {
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || (status.stx_mask & STATX_MNT_ID) == 0) return 0;
    return status.stx_mnt_id;
}

void blockingAgain(int fd) {
    int mode = ::fcntl(fd, F_GETFL);
    if (mode >= 0) ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
}

// Not where a file is mounted over the name (the rename would fail with
// EBUSY), nor in a directory that only grows (append-only or immutable: no
// rename over a name, and no temporary name could be removed).
bool nameCanBeReplaced(const SaveTarget& target) {
    std::uint64_t directoryMount = mountOf(target.directory.get());
    if (directoryMount != 0 && mountOf(target.file.get()) != directoryMount) return false;
    struct statx status {};
    if (::statx(target.directory.get(), "", AT_EMPTY_PATH, 0, &status) == 0 &&
        (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        return (status.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
    }
    int flags = 0;
    return ::ioctl(target.directory.get(), FS_IOC_GETFLAGS, &flags) != 0 ||
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Follows symbolic links at the end of where, so that it names a file that is
// no link, or no file yet. A link's relative target is read from the link's
// directory, as the system reads it. A link of /proc is left for the kernel
// to follow (kernelFollows).
Found followLinks(SaveTarget& target, std::string& where, bool& kernelFollows) {
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(where.c_str(), &status) != 0) return errno == ENOENT ? kGoOn : failed(target, errno);
        if (!S_ISLNK(status.st_mode)) return kGoOn;
        std::string directory = directoryOf(where);
        if (onProc(directory)) {
            kernelFollows = true;
            return kGoOn;
        }
        struct stat parent {};
        if (::stat(directory.c_str(), &parent) == 0) {
            IoStatus refusal = target.protection.followRefusal(parent, status, ::geteuid());
            if (!refusal.ok()) return failed(target, refusal);
        }
        if (links == kMostLinks) return failed(target, ELOOP);
        std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
        for (;;) {
            ssize_t length = ::readlink(where.c_str(), link.data(), link.size());
            // No longer a link (EINVAL), or gone: the name changed since lstat.
            if (length < 0) return errno == EINVAL || errno == ENOENT ? Found::Again : failed(target, errno);
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty()) return failed(target, ENOENT);
        std::size_t slash = where.rfind('/');
        if (link.front() == '/' || slash == std::string::npos) {
            where = link;
        } else {
            where.resize(slash + 1);
            where += link;
        }
    }
}

Found openDirectory(SaveTarget& target, const std::string& where) {
    std::string directory = directoryOf(where);
    std::size_t slash = where.rfind('/');
    target.name = slash == std::string::npos ? where : where.substr(slash + 1);
    // Read access lets the directory be synced; without it, it is only reached.
    target.directory.reset(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target.directory.valid() && errno == EACCES) {
        target.directory.reset(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (target.directory.valid()) return kGoOn;
    if (descriptorsRunOut(errno)) return Found::Lean;
    return failed(target, errno);
}

Found openFile(SaveTarget& target) {
    struct stat directory {};
    if (::fstat(target.directory.get(), &directory) != 0) return failed(target, errno);
    // Without O_NONBLOCK, opening a FIFO that no one reads would wait here;
    // O_NOFOLLOW: the links were followed, and a link put in place since is
    // followed again from the start.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    target.file.reset(::openat(target.directory.get(), target.name.c_str(), flags | O_NONBLOCK));
    if (!target.file.valid()) {
        int error = errno;
        if (error == ELOOP) return Found::Again;
        if (descriptorsRunOut(error)) return Found::Lean;
        if (error == ENOENT) return Found::Missing;
        if (error != ENXIO) return failed(target, error);
        // A FIFO no one reads yet: wait for its reader, as the open for
        // writing does, or for a Ctrl-C.
        struct stat fifo {};
        if (::fstatat(target.directory.get(), target.name.c_str(), &fifo, AT_SYMLINK_NOFOLLOW) != 0) {
            return failed(target, errno);
        }
        IoStatus refusal = target.protection.openRefusal(directory, fifo, ::geteuid());
        if (!refusal.ok()) return failed(target, refusal);
        target.file.reset(::openat(target.directory.get(), target.name.c_str(), flags));
        if (!target.file.valid() && errno == EINTR) pollInterrupt();
        if (!target.file.valid()) return failed(target, errno);
        return Found::Special;
    }
    struct stat& status = target.fileStatus;
    if (::fstat(target.file.get(), &status) != 0) return failed(target, errno);
    IoStatus refusal = target.protection.openRefusal(directory, status, ::geteuid());
    if (!refusal.ok()) return failed(target, refusal);
    if (!S_ISREG(status.st_mode) || onKernelFileSystem(target.file.get())) {
        blockingAgain(target.file.get());
        return Found::Special;
    }
    // Another name of the file would keep the old contents.
    return status.st_nlink == 1 && nameCanBeReplaced(target) ? Found::Replaceable : Found::Regular;
}

}  // namespace

Found resolveTarget(SaveTarget& target, std::string& where) {
    bool kernelFollows = false;
    Found found = followLinks(target, where, kernelFollows);
    if (found != kGoOn) return found;
    if (kernelFollows) return openByPath(target, where, true);
    found = openDirectory(target, where);
    return found == kGoOn ? openFile(target) : found;
}

Found openByPath(SaveTarget& target, const std::string& where, bool kernelFollows) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (kernelFollows ? 0 : O_NOFOLLOW);
    struct stat& status = target.fileStatus;
    if (!kernelFollows && ::lstat(where.c_str(), &status) == 0) {
        struct stat directory {};
        if (::stat(directoryOf(where).c_str(), &directory) == 0) {
            IoStatus refusal = target.protection.openRefusal(directory, status, ::geteuid());
            if (!refusal.ok()) return failed(target, refusal);
        }
    }
    target.file.reset(::open(where.c_str(), flags | O_NONBLOCK));
    if (!target.file.valid() && errno == ENXIO) target.file.reset(::open(where.c_str(), flags));
    if (!target.file.valid() && errno == ENOENT && !kernelFollows) {
        target.file.reset(::open(where.c_str(), flags | O_CREAT | O_EXCL, 0666));
        if (target.file.valid()) target.created(where);
    }
    if (!target.file.valid() || ::fstat(target.file.get(), &status) != 0) return failed(target, errno);
    blockingAgain(target.file.get());
    return S_ISREG(status.st_mode) && !onKernelFileSystem(target.file.get()) ? Found::Regular : Found::Special;
}

}  // namespace dbms
