#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dbms {

// An open file descriptor, closed when the object goes. Moves, never copies.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closes the descriptor held, if any, and holds fd instead.
    void reset(int fd = -1);
    int release();

private:
    int fd_ = -1;
};

// Where a file is on disk. Two names of one file have the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the open file; all zero when it cannot be had.
FileIdentity identityOf(int fd);

// Writes all count bytes to fd, again after a signal interrupts a write
// (after calling onSignal, when given, which may throw). False, with errno
// set, when a write fails.
bool writeAll(int fd, const char* data, std::size_t count, void (*onSignal)() = nullptr);
// Writes all count bytes from the file offset offset on, leaving the
// descriptor's own offset, again after a signal interrupts a write.
bool writeAllAt(int fd, const char* data, std::size_t count, off_t offset);
// Reads exactly count bytes from offset on; false, with errno set (0 at the
// end of the file), when they cannot all be read.
bool readAllAt(int fd, char* data, std::size_t count, off_t offset);

// Opens path for reading. A name holding a NUL byte names no file (the
// system would read it only up to the NUL) and fails with EINVAL. On failure
// the descriptor is invalid and error holds the errno.
FileDescriptor openForReading(const std::string& path, int& error);

}  // namespace dbms
