#include "store/io/DurableFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "store/io/ExtendedAttributes.h"
#include "store/io/FileRoom.h"
#include "store/io/InodeFlags.h"
#include "store/io/Interrupt.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"
#include "store/io/SignalsHeld.h"

namespace dbms {
namespace {

// Text is written in blocks of this size (except in place, where it is held whole).
constexpr std::size_t kBlock = std::size_t{1} << 20;
// As the system's own limit on symbolic links followed in one path.
constexpr int kMostLinks = 40;
constexpr int kNameAttempts = 100;
// Times the route is chosen again when the name turns between a link and a
// file while it is chosen.
constexpr int kChoiceAttempts = 8;

// A short name, not in use by the time it is made (the caller creates it
// exclusively and tries another when it exists): the target's own name may
// already be as long as a name can be.
std::string temporaryName() {
    // The process's, as its names must differ within the process whichever
    // engine saves.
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
IoStatus linkUnnamed(int fd, int directory, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    int error = errno;
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        if (::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return {};
        error = errno;
    }
    return IoStatus::failure(error, IoOperation::Name);
}

std::string directoryOf(const std::string& where) {
    std::size_t slash = where.rfind('/');
    return slash == std::string::npos ? "." : where.substr(0, slash + 1);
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
    dropNewFile();
    if (!createdPath_.empty()) {
        struct stat status {};
        if (::lstat(createdPath_.c_str(), &status) == 0 &&
            FileIdentity{status.st_dev, status.st_ino} == createdIdentity_) {
            ::unlink(createdPath_.c_str());
        }
    }
}

IoStatus DurableFile::fail(int error, IoOperation operation) {
    if (status_.ok()) status_ = IoStatus::failure(error, operation, path_);
    route_ = Route::None;
    return status_;
}

IoStatus DurableFile::fail(const IoStatus& failure) { return fail(failure.error, failure.operation); }

DurableFile::Step DurableFile::failStep(int error, IoOperation operation) {
    static_cast<void>(fail(error, operation));
    return Step::Failed;
}

DurableFile::Step DurableFile::failStep(const IoStatus& failure) { return failStep(failure.error, failure.operation); }

void DurableFile::clearRoute() {
    dropNewFile();
    existing_.reset();
    directory_.reset();
    route_ = Route::None;
    if (!status_.ok()) status_ = {};
}

IoStatus DurableFile::open() {
    if (holdsNulByte(path_)) return fail(EINVAL, IoOperation::Open);
    protection_ = LinkProtection::current();
    for (int attempt = 0; attempt < kChoiceAttempts; ++attempt) {
        clearRoute();
        std::string where = path_;
        bool kernelFollows = false;
        Step step = followLinks(where, kernelFollows);
        if (step == Step::Done && kernelFollows) return openByPath(where, true);
        if (step == Step::Done) step = openDirectory(where);
        if (step == Step::Done) step = chooseRoute();
        if (step == Step::Lean) {
            clearRoute();
            return openByPath(where, false);
        }
        if (step == Step::Done) {
            if (route_ != Route::InPlace) buffer_.reserve(kBlock);
            flushWhereStandardOutput();
            return {};
        }
        if (step == Step::Failed) return status_;
    }
    // The name keeps turning between a link and a file: it is opened as the kernel opens it.
    clearRoute();
    return openByPath(path_, true);
}

// What was printed before the SAVE comes before the saved text in a file that
// is standard output itself (/proc/self/fd/1 of a pipe).
void DurableFile::flushWhereStandardOutput() const {
    FileIdentity target = identityOf(file_.get());
    if (target != FileIdentity{} && target == identityOf(STDOUT_FILENO)) static_cast<void>(flushOutput());
}

// Follows symbolic links at the end of where, so that it names a file that is
// no link, or no file yet. A link's relative target is read from the link's
// directory, as the system reads it. A link of /proc is left for the kernel
// to follow (kernelFollows).
DurableFile::Step DurableFile::followLinks(std::string& where, bool& kernelFollows) {
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(where.c_str(), &status) != 0) {
            return errno == ENOENT ? Step::Done : failStep(errno, IoOperation::Open);
        }
        if (!S_ISLNK(status.st_mode)) return Step::Done;
        std::string directory = directoryOf(where);
        if (onProc(directory)) {
            kernelFollows = true;
            return Step::Done;
        }
        struct stat parent {};
        if (::stat(directory.c_str(), &parent) == 0) {
            IoStatus refusal = protection_.followRefusal(parent, status, ::geteuid());
            if (!refusal.ok()) return failStep(refusal);
        }
        if (links == kMostLinks) return failStep(ELOOP, IoOperation::Open);
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        for (;;) {
            ssize_t length = ::readlink(where.c_str(), target.data(), target.size());
            // No longer a link (EINVAL), or gone: the name changed since lstat.
            if (length < 0) {
                return errno == EINVAL || errno == ENOENT ? Step::Again : failStep(errno, IoOperation::Open);
            }
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty()) return failStep(ENOENT, IoOperation::Open);
        std::size_t slash = where.rfind('/');
        if (target.front() == '/' || slash == std::string::npos) {
            where = target;
        } else {
            where.resize(slash + 1);
            where += target;
        }
    }
}

DurableFile::Step DurableFile::openDirectory(const std::string& where) {
    std::string directory = directoryOf(where);
    std::size_t slash = where.rfind('/');
    name_ = slash == std::string::npos ? where : where.substr(slash + 1);
    // Read access lets the directory be synced; without it, it is only reached.
    directory_.reset(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.valid() && errno == EACCES) {
        directory_.reset(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (directory_.valid()) return Step::Done;
    return descriptorsRunOut(errno) ? Step::Lean : failStep(errno, IoOperation::Open);
}

DurableFile::Step DurableFile::chooseRoute() {
    struct stat directory {};
    if (::fstat(directory_.get(), &directory) != 0) return failStep(errno, IoOperation::Open);
    // Without O_NONBLOCK, opening a FIFO that no one reads would wait here;
    // O_NOFOLLOW: the links were followed, and a link put in place since is
    // followed again from the start.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    file_.reset(::openat(directory_.get(), name_.c_str(), flags | O_NONBLOCK));
    if (!file_.valid()) {
        int error = errno;
        if (error == ELOOP) return Step::Again;
        if (descriptorsRunOut(error)) return Step::Lean;
        if (error == ENXIO) {
            // A FIFO no one reads yet: wait for its reader, as the open for
            // writing does, or for a Ctrl-C.
            struct stat fifo {};
            if (::fstatat(directory_.get(), name_.c_str(), &fifo, AT_SYMLINK_NOFOLLOW) != 0) {
                return failStep(errno, IoOperation::Open);
            }
            IoStatus refusal = protection_.openRefusal(directory, fifo, ::geteuid());
            if (!refusal.ok()) return failStep(refusal);
            file_.reset(::openat(directory_.get(), name_.c_str(), flags));
            if (!file_.valid() && errno == EINTR) pollInterrupt();
            if (!file_.valid()) return failStep(errno, IoOperation::Open);
            route_ = Route::Stream;
            return Step::Done;
        }
        if (error != ENOENT) return failStep(error, IoOperation::Open);
        // No file of that name: a new one, with the mode an open would give it.
        IoStatus made = makeUnnamedFile(0666);
        if (descriptorsRunOut(made.error)) return Step::Lean;
        if (!made.ok()) return failStep(made);
        route_ = Route::Create;
        return Step::Done;
    }
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return failStep(errno, IoOperation::Open);
    IoStatus refusal = protection_.openRefusal(directory, status, ::geteuid());
    if (!refusal.ok()) return failStep(refusal);
    if (!S_ISREG(status.st_mode) || onKernelFileSystem(file_.get())) {
        blockingAgain(file_.get());
        route_ = Route::Stream;
        return Step::Done;
    }
    route_ = Route::InPlace;
    // Another name of the file would keep the old contents.
    if (status.st_nlink == 1 && nameCanBeReplaced() && !chooseReplacement(status).ok()) return Step::Failed;
    return Step::Done;
}

// Not where a file is mounted over the name (the rename would fail with
// EBUSY), nor in a directory that only grows (append-only or immutable: no
// rename over a name, and no temporary name could be removed).
bool DurableFile::nameCanBeReplaced() const {
    std::uint64_t directoryMount = mountOf(directory_.get());
    if (directoryMount != 0 && mountOf(file_.get()) != directoryMount) return false;
    struct statx status {};
    if (::statx(directory_.get(), "", AT_EMPTY_PATH, 0, &status) == 0 &&
        (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        return (status.stx_attributes & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
    }
    int flags = 0;
    return ::ioctl(directory_.get(), FS_IOC_GETFLAGS, &flags) != 0 || (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Makes the new file that is to replace the open one, the same but for its
// contents; where that cannot be had, the route stays InPlace. Fails when
// the old file could not be opened again.
IoStatus DurableFile::chooseReplacement(const struct stat& status) {
    ExtendedAttributes attributes;
    InodeFlags flags;
    if (!attributes.readFrom(file_.get()).ok() || !flags.readFrom(file_.get()).ok()) return {};
    existing_ = std::move(file_);
    IoStatus created = makeUnnamedFile(0600);
    if (descriptorsRunOut(created.error)) {
        // With one descriptor fewer, the old file is opened again only if it is to be written after all.
        existingIdentity_ = {status.st_dev, status.st_ino};
        file_ = std::move(existing_);
        file_.reset();
        created = makeUnnamedFile(0600);
        if (!created.ok() && !reopenExisting()) return fail(created);
    }
    // Any failure here (a directory that may not be written takes no new
    // file) leaves the file to be written itself.
    if (!created.ok()) {
        file_ = std::move(existing_);
        return {};
    }
    struct stat made {};
    bool same = ::fstat(file_.get(), &made) == 0;
    if (same && (made.st_uid != status.st_uid || made.st_gid != status.st_gid)) {
        same = ::fchown(file_.get(), status.st_uid, status.st_gid) == 0;
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits; the
    // access ACL, set with the attributes, agrees with the mode's group bits.
    same = same && ::fchmod(file_.get(), status.st_mode & 07777) == 0 && attributes.giveTo(file_.get()).ok() &&
           flags.giveTo(file_.get()).ok();
    if (!same) {
        dropNewFile();
        if (!reopenExisting()) return fail(EMFILE, IoOperation::Open);
        file_ = std::move(existing_);
        return {};
    }
    route_ = Route::Replace;
    return {};
}

// Opens where by its name alone, with one descriptor, and writes it in place
// or as a stream: where no descriptor is left for the directory or a new
// file, and for the links the kernel follows itself (kernelFollows), whose
// target has no name that could be replaced.
IoStatus DurableFile::openByPath(const std::string& where, bool kernelFollows) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (kernelFollows ? 0 : O_NOFOLLOW);
    struct stat status {};
    if (!kernelFollows && ::lstat(where.c_str(), &status) == 0) {
        struct stat directory {};
        if (::stat(directoryOf(where).c_str(), &directory) == 0) {
            IoStatus refusal = protection_.openRefusal(directory, status, ::geteuid());
            if (!refusal.ok()) return fail(refusal);
        }
    }
    file_.reset(::open(where.c_str(), flags | O_NONBLOCK));
    if (!file_.valid() && errno == ENXIO) file_.reset(::open(where.c_str(), flags));
    if (!file_.valid() && errno == ENOENT && !kernelFollows) {
        file_.reset(::open(where.c_str(), flags | O_CREAT | O_EXCL, 0666));
        if (file_.valid()) {
            createdPath_ = where;
            createdIdentity_ = identityOf(file_.get());
        }
    }
    if (!file_.valid() || ::fstat(file_.get(), &status) != 0) return fail(errno, IoOperation::Open);
    blockingAgain(file_.get());
    route_ = S_ISREG(status.st_mode) && !onKernelFileSystem(file_.get()) ? Route::InPlace : Route::Stream;
    flushWhereStandardOutput();
    return {};
}

// Makes the new file in the target's directory: unnamed where the file system
// can (it vanishes with the process), else under a fresh temporary name,
// created exclusively. Open for reading too, so that its text can be written
// in place after all.
IoStatus DurableFile::makeUnnamedFile(unsigned mode) {
    // An unnamed file can be given a name later only through /proc, or with a privilege.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0 || ::geteuid() == 0;
    if (linkable) {
        file_.reset(::openat(directory_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file_.valid()) return {};
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return IoStatus::failure(errno, IoOperation::Open);
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName();
        file_.reset(::openat(directory_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode));
        if (file_.valid()) {
            temporaryName_ = std::move(name);
            return {};
        }
        if (errno != EEXIST) return IoStatus::failure(errno, IoOperation::Open);
    }
    return IoStatus::failure(EEXIST, IoOperation::Open);
}

// Closes the new file (file_, whatever it holds) and removes any name it holds.
void DurableFile::dropNewFile() {
    file_.reset();
    if (!temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

void DurableFile::writeLine(std::string_view line) {
    if (route_ != Route::InPlace && buffer_.size() + line.size() + 1 > kBlock) writeBuffer();
    buffer_.insert(buffer_.end(), line.begin(), line.end());
    buffer_.push_back('\n');
}

void DurableFile::writeBuffer() {
    if (writeFailure_.ok() && !buffer_.empty()) {
        IoStatus wrote = writeBlock();
        // Starts writing the block to disk now, so that the sync at the end waits less.
        if (wrote.ok() && route_ != Route::Stream) {
            ::sync_file_range(file_.get(), written_, static_cast<off_t>(buffer_.size()), SYNC_FILE_RANGE_WRITE);
        }
        if (wrote.ok()) {
            written_ += static_cast<off_t>(buffer_.size());
        } else if (route_ == Route::Replace && (wrote.error == ENOSPC || wrote.error == EDQUOT) && switchToInPlace()) {
            // The room that the old text holds may be enough for the new one.
            return;
        } else {
            writeFailure_ = wrote;
        }
    }
    buffer_.clear();
}

// Writes what buffer_ holds after the text written so far.
IoStatus DurableFile::writeBlock() {
    if (route_ == Route::Stream) {
        PipeSignalIgnored quiet;
        // A reader that stops reading keeps the write waiting until Ctrl-C.
        return writeAll(file_.get(), buffer_.data(), buffer_.size(), pollInterrupt);
    }
    // A write past the file-size limit would raise SIGXFSZ.
    if (IoStatus limit = checkSizeLimit(written_ + static_cast<off_t>(buffer_.size())); !limit.ok()) return limit;
    return writeAll(file_.get(), buffer_.data(), buffer_.size());
}

// Gives up the new file and goes on in place, with the text written so far
// read back from it and the text not yet written after it.
bool DurableFile::switchToInPlace() {
    std::vector<char> text(static_cast<std::size_t>(written_));
    if (!readAllAt(file_.get(), text.data(), text.size(), 0).ok()) return false;
    text.insert(text.end(), buffer_.begin(), buffer_.end());
    dropNewFile();
    route_ = Route::InPlace;
    if (!reopenExisting()) {
        // The name holds another file by now: the SAVE fails as the write did.
        route_ = Route::Replace;
        return false;
    }
    file_ = std::move(existing_);
    buffer_.swap(text);
    written_ = 0;
    return true;
}

// Opens again the file that the new one was to replace, where it was closed
// to spare a descriptor: the same file under the same name, or none.
bool DurableFile::reopenExisting() {
    if (existing_.valid()) return true;
    existing_.reset(
        ::openat(directory_.get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (existing_.valid() && identityOf(existing_.get()) == existingIdentity_) return true;
    existing_.reset();
    return false;
}

IoStatus DurableFile::commit() {
    switch (route_) {
        case Route::None:
            // Never opened, or the open failed: that failure again.
            return status_.ok() ? IoStatus::failure(EBADF, IoOperation::Write, path_) : status_;
        case Route::Stream:
            writeBuffer();
            return writeFailure_.ok() ? IoStatus() : fail(writeFailure_);
        case Route::InPlace:
            return commitInPlace();
        case Route::Create:
        case Route::Replace:
            return commitReplacement();
    }
    return fail(EBADF, IoOperation::Write);
}

IoStatus DurableFile::commitReplacement() {
    writeBuffer();
    if (route_ == Route::InPlace) return commitInPlace();
    if (!writeFailure_.ok()) return fail(writeFailure_);
    // The text is on the disk before it takes the name.
    if (::fsync(file_.get()) != 0) return fail(errno, IoOperation::Sync);
    if (temporaryName_.empty() && route_ == Route::Create) {
        IoStatus named = linkUnnamed(file_.get(), directory_.get(), name_);
        if (named.ok()) {
            syncDirectory();
            return {};
        }
        // A file of the name has appeared since: it is replaced as any other.
        if (named.error != EEXIST) return fail(named);
    }
    for (int attempt = 0; temporaryName_.empty(); ++attempt) {
        if (attempt == kNameAttempts) return fail(EEXIST, IoOperation::Name);
        std::string name = temporaryName();
        IoStatus named = linkUnnamed(file_.get(), directory_.get(), name);
        if (named.ok()) temporaryName_ = std::move(name);
        if (!named.ok() && named.error != EEXIST) return fail(named);
    }
    if (::renameat(directory_.get(), temporaryName_.c_str(), directory_.get(), name_.c_str()) != 0) {
        int error = errno;
        // The name cannot be replaced after all (a file mounted over it, a
        // directory that only grows): the old file is written in place.
        if (route_ == Route::Replace && (error == EBUSY || error == EPERM || error == EXDEV) && switchToInPlace()) {
            return commitInPlace();
        }
        return fail(error, IoOperation::Name);
    }
    temporaryName_.clear();
    syncDirectory();
    return {};
}

IoStatus DurableFile::commitInPlace() {
    const auto size = static_cast<off_t>(buffer_.size());
    // What can be known to fail is found before the first byte is written:
    // the limit, and the room beyond the old size. The old text is written
    // over from its start and cut at the new length last, so that its blocks
    // are never given back before the new text is in them.
    if (IoStatus limit = checkSizeLimit(size); !limit.ok()) return fail(limit);
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return fail(errno, IoOperation::Write);
    if (IoStatus room = secureRoom(file_.get(), status.st_size, size); !room.ok()) return fail(room);
    {
        // A kill by a signal that can be held would leave the new text's first part over the old.
        SignalsHeld held;
        if (IoStatus wrote = writeAllAt(file_.get(), buffer_.data(), buffer_.size(), 0); !wrote.ok()) {
            return fail(wrote);
        }
        if (size < status.st_size && ::ftruncate(file_.get(), size) != 0) return fail(errno, IoOperation::Write);
    }
    // A special file that takes no sync (EINVAL) has its text as a device has.
    if (::fsync(file_.get()) != 0 && errno != EINVAL && errno != EROFS) return fail(errno, IoOperation::Sync);
    if (!createdPath_.empty()) {
        file_.reset();
        FileDescriptor directory(::open(directoryOf(createdPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!directory.valid() || ::fsync(directory.get()) != 0) {
            warning_ = IoStatus::failure(errno, IoOperation::Sync, path_);
        }
        createdPath_.clear();
    }
    return {};
}

// The new name is in place; what is left is to make it durable.
void DurableFile::syncDirectory() {
    if (::fsync(directory_.get()) == 0) return;
    int error = errno;
    // A directory reached without read access cannot be synced (EBADF), nor
    // can every file system's directories (EINVAL): syncing the whole file
    // system, through the new file, syncs it too.
    if ((error == EBADF || error == EINVAL) && ::syncfs(file_.get()) == 0) return;
    warning_ = IoStatus::failure(errno, IoOperation::Sync, path_);
}

}  // namespace dbms
