#include "store/io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/io/PathStatus.h"

namespace dbms {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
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

bool writeAll(int fd, const char* data, std::size_t count, void (*onSignal)()) {
    while (count > 0) {
        ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) {
                if (onSignal != nullptr) onSignal();
                continue;
            }
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeAllAt(int fd, const char* data, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t written = ::pwrite(fd, data, count, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        offset += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAllAt(int fd, char* data, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t read = ::pread(fd, data, count, offset);
        if (read <= 0) {
            if (read < 0 && errno == EINTR) continue;
            if (read == 0) errno = 0;
            return false;
        }
        data += read;
        offset += read;
        count -= static_cast<std::size_t>(read);
    }
    return true;
}

FileDescriptor openForReading(const std::string& path, int& error) {
    error = 0;
    if (holdsNulByte(path)) {
        error = EINVAL;
        return FileDescriptor();
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) error = errno;
    return file;
}

}  // namespace dbms
