#include "store/io/DurableFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "store/Interrupt.h"

namespace dbms {
namespace {

// Text is written in blocks of this size (except in place, where it is held whole).
constexpr std::size_t kBlock = std::size_t{1} << 20;
// As the system's own limit on symbolic links followed in one path.
constexpr int kMostLinks = 40;
constexpr int kNameAttempts = 100;

// A short name, not in use by the time it is made (the caller creates it
// exclusively and tries another when it exists): the target's own name may
// already be as long as a name can be.
std::string temporaryName() {
    static std::uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 42) ^ (++counter * 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".dbms-save-";
    for (int i = 0; i < 10; ++i, x /= 36) name += kDigits[x % 36];
    return name;
}

// Gives the unnamed file fd the name in directory. Through /proc, which any
// user may; without /proc, directly, which needs a privilege.
int linkUnnamed(int fd, int directory, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    int error = errno;
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        if (::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        error = errno;
    }
    return error;
}

// A SAVE into a FIFO whose reader has gone fails as a write, not by SIGPIPE.
class PipeSignalIgnored {
public:
    PipeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    struct sigaction saved_ {};
};

}  // namespace

DurableFile::DurableFile(std::string path) : path_(std::move(path)) {}

DurableFile::~DurableFile() {
    if (!temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
}

bool DurableFile::fail(int errorNumber) {
    if (error_.empty()) error_ = std::strerror(errorNumber);
    route_ = Route::None;
    return false;
}

bool DurableFile::open() {
    // A name with a NUL byte names no file: the system would read it only up to the NUL.
    if (path_.find('\0') != std::string::npos) return fail(EINVAL);
    std::string where = path_;
    if (!followLinks(where) || !openDirectory(where)) return false;
    if (!chooseRoute()) return false;
    buffer_.reserve(kBlock);
    return true;
}

// Follows symbolic links at the end of where, so that it names a file that is
// no link, or no file yet. A link's relative target is read from the link's
// directory, as the system reads it.
bool DurableFile::followLinks(std::string& where) {
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(where.c_str(), &status) != 0) return errno == ENOENT || fail(errno);
        if (!S_ISLNK(status.st_mode)) return true;
        if (links == kMostLinks) return fail(ELOOP);
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        for (;;) {
            ssize_t length = ::readlink(where.c_str(), target.data(), target.size());
            if (length < 0) return fail(errno);
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty()) return fail(ENOENT);
        std::size_t slash = where.rfind('/');
        if (target.front() == '/' || slash == std::string::npos) {
            where = target;
        } else {
            where.resize(slash + 1);
            where += target;
        }
    }
}

bool DurableFile::openDirectory(const std::string& where) {
    std::size_t slash = where.rfind('/');
    std::string directory = slash == std::string::npos ? "." : where.substr(0, slash + 1);
    name_ = slash == std::string::npos ? where : where.substr(slash + 1);
    // Read access lets the directory be synced; without it, it is only reached.
    directory_.reset(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.valid() && errno == EACCES) {
        directory_.reset(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return directory_.valid() || fail(errno);
}

bool DurableFile::chooseRoute() {
    // Without O_NONBLOCK, opening a FIFO that no one reads would wait here;
    // O_NOFOLLOW: the links were followed, and a link put in place since is refused.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    file_.reset(::openat(directory_.get(), name_.c_str(), flags | O_NONBLOCK));
    if (!file_.valid()) {
        if (errno == ENXIO) {
            // A FIFO no one reads yet: wait for its reader, as the open for
            // writing does, or for a Ctrl-C.
            file_.reset(::openat(directory_.get(), name_.c_str(), flags));
            if (!file_.valid() && errno == EINTR) pollInterrupt();
            if (!file_.valid()) return fail(errno);
            route_ = Route::Stream;
            return true;
        }
        if (errno != ENOENT) return fail(errno);
        // No file of that name: a new one, with the mode an open would give it.
        int error = makeUnnamedFile(0666);
        if (error != 0) return fail(error);
        route_ = Route::Create;
        return true;
    }
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return fail(errno);
    if (!S_ISREG(status.st_mode)) {
        int mode = ::fcntl(file_.get(), F_GETFL);
        if (mode >= 0) ::fcntl(file_.get(), F_SETFL, mode & ~O_NONBLOCK);
        route_ = Route::Stream;
        return true;
    }
    route_ = Route::InPlace;
    // Another name of the file would keep the old contents.
    if (status.st_nlink > 1) return true;
    FileDescriptor existing = std::move(file_);
    int error = makeUnnamedFile(0600);
    if (error != 0) {
        // A directory that may not be written takes no new file; the file itself may be written.
        if (error == EACCES || error == EPERM || error == EROFS) {
            file_ = std::move(existing);
            return true;
        }
        return fail(error);
    }
    struct stat made {};
    bool same = ::fstat(file_.get(), &made) == 0;
    if (same && (made.st_uid != status.st_uid || made.st_gid != status.st_gid)) {
        same = ::fchown(file_.get(), status.st_uid, status.st_gid) == 0;
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    same = same && ::fchmod(file_.get(), status.st_mode & 07777) == 0;
    if (!same) {
        if (!temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
        temporaryName_.clear();
        file_ = std::move(existing);
        return true;
    }
    route_ = Route::Replace;
    return true;
}

// Makes the new file in the target's directory: unnamed where the file system
// can (it vanishes with the process), else under a fresh temporary name,
// created exclusively. Returns 0 or the errno.
int DurableFile::makeUnnamedFile(unsigned mode) {
    // An unnamed file can be given a name later only through /proc, or with a privilege.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0 || ::geteuid() == 0;
    if (linkable) {
        file_.reset(::openat(directory_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file_.valid()) return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName();
        file_.reset(::openat(directory_.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
        if (file_.valid()) {
            temporaryName_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void DurableFile::writeLine(std::string_view line) {
    if (route_ != Route::InPlace && buffer_.size() + line.size() + 1 > kBlock) writeBuffer();
    buffer_.insert(buffer_.end(), line.begin(), line.end());
    buffer_.push_back('\n');
}

void DurableFile::writeBuffer() {
    if (writeError_ == 0 && !buffer_.empty()) {
        if (route_ == Route::Stream) {
            PipeSignalIgnored quiet;
            // A reader that stops reading keeps the write waiting until Ctrl-C.
            if (!writeAll(file_.get(), buffer_.data(), buffer_.size(), pollInterrupt)) writeError_ = errno;
        } else if (!writeAll(file_.get(), buffer_.data(), buffer_.size())) {
            writeError_ = errno;
        } else {
            // Starts writing the block to disk now, so that the sync at the end waits less.
            ::sync_file_range(file_.get(), written_, static_cast<off_t>(buffer_.size()), SYNC_FILE_RANGE_WRITE);
            written_ += static_cast<off_t>(buffer_.size());
        }
    }
    buffer_.clear();
}

bool DurableFile::commit() {
    switch (route_) {
        case Route::None:
            return false;
        case Route::Stream:
            writeBuffer();
            return writeError_ == 0 || fail(writeError_);
        case Route::InPlace:
            return commitInPlace();
        case Route::Create:
        case Route::Replace:
            return commitReplacement();
    }
    return false;
}

bool DurableFile::commitReplacement() {
    writeBuffer();
    if (writeError_ != 0) return fail(writeError_);
    // The text is on the disk before it takes the name.
    if (::fsync(file_.get()) != 0) return fail(errno);
    if (temporaryName_.empty() && route_ == Route::Create) {
        int error = linkUnnamed(file_.get(), directory_.get(), name_);
        if (error == 0) return syncDirectory();
        // A file of the name has appeared since: it is replaced as any other.
        if (error != EEXIST) return fail(error);
    }
    if (temporaryName_.empty()) {
        int error = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
            std::string name = temporaryName();
            error = linkUnnamed(file_.get(), directory_.get(), name);
            if (error == 0) temporaryName_ = std::move(name);
        }
        if (error != 0) return fail(error);
    }
    if (::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), name_.c_str()) != 0) return fail(errno);
    temporaryName_.clear();
    return syncDirectory();
}

bool DurableFile::commitInPlace() {
    const auto size = static_cast<off_t>(buffer_.size());
    // What can be known to fail is found before the file is truncated.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return fail(EFBIG);
    }
    if (size > 0 && ::fallocate(file_.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return fail(errno);
    }
    if (::ftruncate(file_.get(), 0) != 0) return fail(errno);
    if (!writeAll(file_.get(), buffer_.data(), buffer_.size())) return fail(errno);
    if (::fsync(file_.get()) != 0) return fail(errno);
    return true;
}

bool DurableFile::syncDirectory() {
    // A directory reached without read access cannot be synced (EBADF), nor can
    // every file system's directories (EINVAL); the name is in place all the same.
    if (::fsync(directory_.get()) != 0 && errno != EBADF && errno != EINVAL) return fail(errno);
    return true;
}

}  // namespace dbms
