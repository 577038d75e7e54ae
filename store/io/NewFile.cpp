#include "store/io/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include "store/io/FileRoom.h"
#include "store/io/SplitMix.h"

namespace dbms {
namespace {

constexpr int kNameAttempts = 100;

// A short name, not in use by the time it is made (the caller creates it
// exclusively and tries another when it exists): the target's own name may
// already be as long as a name can be.
std::string temporaryName() {
    // The process's, as its names must differ within the process whichever
    // engine saves.
    static std::uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x =
        splitmix(static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                 (static_cast<std::uint64_t>(::getpid()) << 42) ^ (++counter * 0x9E3779B97F4A7C15U));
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

}  // namespace

IoStatus NewFile::make(int directory, unsigned mode) {
    directory_ = directory;
    written_ = 0;
    // An unnamed file can be given a name later only through /proc, or with a privilege.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0 || ::geteuid() == 0;
    if (linkable) {
        file_.reset(::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file_.valid()) return {};
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return IoStatus::failure(errno, IoOperation::Open);
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName();
        file_.reset(::openat(directory, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode));
        if (file_.valid()) {
            temporaryName_ = std::move(name);
            return {};
        }
        if (errno != EEXIST) return IoStatus::failure(errno, IoOperation::Open);
    }
    return IoStatus::failure(EEXIST, IoOperation::Open);
}

IoStatus NewFile::write(const char* data, std::size_t count) {
    // A write past the file-size limit would raise SIGXFSZ.
    const auto size = static_cast<off_t>(count);
    if (IoStatus limit = checkSizeLimit(written_ + size); !limit.ok()) return limit;
    if (IoStatus wrote = writeAll(file_.get(), data, count); !wrote.ok()) return wrote;
    // Starts writing the block to disk now, so that the sync at the end waits less.
    ::sync_file_range(file_.get(), written_, size, SYNC_FILE_RANGE_WRITE);
    written_ += size;
    return {};
}

IoStatus NewFile::readBack(std::vector<char>& text) const {
    text.resize(static_cast<std::size_t>(written_));
    return readAllAt(file_.get(), text.data(), text.size(), 0);
}

IoStatus NewFile::sync() const {
    return ::fsync(file_.get()) == 0 ? IoStatus() : IoStatus::failure(errno, IoOperation::Sync);
}

IoStatus NewFile::linkTo(const std::string& name) {
    if (!temporaryName_.empty()) return IoStatus::failure(EEXIST, IoOperation::Name);
    return linkUnnamed(file_.get(), directory_, name);
}

IoStatus NewFile::linkWithoutReplacing(const std::string& name) {
    if (temporaryName_.empty()) return linkUnnamed(file_.get(), directory_, name);
    if (::linkat(directory_, temporaryName_.c_str(), directory_, name.c_str(), 0) != 0) {
        return IoStatus::failure(errno, IoOperation::Name);
    }
    return {};
}

IoStatus NewFile::renameOver(const std::string& name) {
    if (IoStatus named = takeTemporaryName(); !named.ok()) return named;
    if (::renameat(directory_, temporaryName_.c_str(), directory_, name.c_str()) != 0) {
        return IoStatus::failure(errno, IoOperation::Name);
    }
    temporaryName_.clear();
    return {};
}

IoStatus NewFile::takeTemporaryName() {
    for (int attempt = 0; temporaryName_.empty(); ++attempt) {
        if (attempt == kNameAttempts) return IoStatus::failure(EEXIST, IoOperation::Name);
        std::string name = temporaryName();
        IoStatus named = linkUnnamed(file_.get(), directory_, name);
        if (named.ok()) temporaryName_ = std::move(name);
        if (!named.ok() && named.error != EEXIST) return named;
    }
    return {};
}

void NewFile::drop() {
    file_.reset();
    if (!temporaryName_.empty()) ::unlinkat(directory_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

}  // namespace dbms
