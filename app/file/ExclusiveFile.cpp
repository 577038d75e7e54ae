#include "app/file/ExclusiveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dbms {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

ExclusiveFile::ExclusiveFile(std::string path) : path_(std::move(path)) {}

ExclusiveFile::~ExclusiveFile() {
    if (named_ && !committed_) ::unlink(path_.c_str());
}

IoStatus ExclusiveFile::open() {
    directory_.reset(::open(directoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.valid()) return failure_ = IoStatus::failure(errno, IoOperation::Open, path_);
    file_.reset(::openat(directory_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file_.valid()) {
        const int error = errno;
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
            return failure_ = IoStatus::failure(error, IoOperation::Open, path_);
        }
        file_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (!file_.valid()) return failure_ = IoStatus::failure(errno, IoOperation::Open, path_);
        named_ = true;
    }
    buffer_.reserve(kBlock);
    return {};
}

void ExclusiveFile::writeBuffer() {
    writeBytes(buffer_);
    buffer_.clear();
}

void ExclusiveFile::writeBytes(std::string_view bytes) {
    std::size_t done = 0;
    while (failure_.ok() && done < bytes.size()) {
        const ssize_t wrote = ::write(file_.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            failure_ = IoStatus::failure(wrote < 0 ? errno : ENOSPC, IoOperation::Write, path_);
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void ExclusiveFile::writeLine(std::string_view line) {
    if (!failure_.ok()) return;
    // A long line (a block of lines) goes out as it is, without a copy.
    if (line.size() >= kBlock / 2) {
        writeBuffer();
        writeBytes(line);
        buffer_ += '\n';
        return;
    }
    buffer_.append(line);
    buffer_ += '\n';
    if (buffer_.size() >= kBlock) writeBuffer();
}

IoStatus ExclusiveFile::commit() {
    if (!failure_.ok()) return failure_;
    writeBuffer();
    if (!failure_.ok()) return failure_;
    if (::fsync(file_.get()) != 0) return failure_ = IoStatus::failure(errno, IoOperation::Sync, path_);
    if (!named_) {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        const std::string name = path_.substr(path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/') + 1);
        if (::linkat(AT_FDCWD, self.c_str(), directory_.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            return failure_ = IoStatus::failure(errno, IoOperation::Name, path_);
        }
    }
    committed_ = true;
    ::fsync(directory_.get());
    return {};
}

}  // namespace dbms
