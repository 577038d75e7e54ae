/*
 * Keeps one owner for an open descriptor and moves whole buffers through descriptors. A system
 * call may transfer less than asked or be interrupted, so the read and write loops repeat it until
 * count reaches zero or an error becomes an IoStatus. They borrow plain descriptor numbers and
 * leave them open; closing belongs to FileDescriptor, which openForReading() hands to its caller.
 */
#include "store/io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "store/io/PathStatus.h"

namespace dbms {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // release() empties other before reset() closes the descriptor held here, so two objects never
    // own one number.
    if (this != &other) reset(other.release());
    return *this;
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

FileIdentity identityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    return {status.st_dev, status.st_ino};
}

IoStatus writeAll(int fd, const char* data, std::size_t count, void (*onSignal)()) {
    while (count > 0) {
        ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) {
                if (onSignal != nullptr) onSignal();
                continue;
            }
            return IoStatus::failure(errno, IoOperation::Write);
        }
        // After a write of 4 bytes out of 10, data stands 4 further on and 6 remain.
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

IoStatus writeAllAt(int fd, const char* data, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t written = ::pwrite(fd, data, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return IoStatus::failure(errno, IoOperation::Write);
        }
        data += written;
        offset += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

IoStatus readAllAt(int fd, char* data, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t read = ::pread(fd, data, count, offset);
        if (read <= 0) {
            if (read < 0 && errno == EINTR) continue;
            // A read of 0 bytes is the end of the file and sets no errno, hence the code supplied
            // here.
            return IoStatus::failure(read == 0 ? ENODATA : errno, IoOperation::Read);
        }
        data += read;
        offset += read;
        count -= static_cast<std::size_t>(read);
    }
    return {};
}

OpenedFile openForReading(const std::string& path) {
    if (holdsNulByte(path)) {
        return {FileDescriptor(), IoStatus::failure(EINVAL, IoOperation::Open, path)};
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) return {FileDescriptor(), IoStatus::failure(errno, IoOperation::Open, path)};
    return {std::move(file), {}};
}

}  // namespace dbms
