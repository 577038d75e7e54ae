#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "store/io/IoStatus.h"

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
// (after calling onSignal, when given, which may throw). A failed write
// comes back as its errno (IoOperation::Write, no path).
IoStatus writeAll(int fd, const char* data, std::size_t count, void (*onSignal)() = nullptr);
// Writes all count bytes from the file offset offset on, leaving the
// descriptor's own offset, again after a signal interrupts a write.
IoStatus writeAllAt(int fd, const char* data, std::size_t count, off_t offset);
// Reads exactly count bytes from offset on; a failed read comes back as its
// errno, and a file that ends first as ENODATA (IoOperation::Read).
IoStatus readAllAt(int fd, char* data, std::size_t count, off_t offset);

// A file opened for reading: valid, or invalid with the failure.
struct OpenedFile {
    FileDescriptor file;
    IoStatus status;
};

// Opens path for reading. A name holding a NUL byte names no file (the
// system would read it only up to the NUL) and fails with EINVAL.
OpenedFile openForReading(const std::string& path);

}  // namespace dbms
