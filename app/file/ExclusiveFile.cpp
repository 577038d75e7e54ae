/*
 * Gathers lines in a buffer and passes them to the new file in large blocks, then syncs and names
 * it in one last step. The calls go open, writeLine as often as needed, then commit. writeLine
 * returns nothing: the first failure stays in failure_, lines after it are dropped, and commit
 * returns it without giving the file its name.
 */
#include "app/file/ExclusiveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace dbms {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Keeps the slash, so that "/emp.txt" gives "/" and "data/emp.txt" gives "data/"; a bare "emp.txt"
// gives ".".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ExclusiveFile::ExclusiveFile(std::string path) : path_(std::move(path)) {}

IoStatus ExclusiveFile::failed(const IoStatus& status) {
    failure_ = IoStatus::failure(status.error, status.operation, path_);
    return failure_;
}

IoStatus ExclusiveFile::open() {
    directory_.reset(::open(directoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.valid()) return failed(IoStatus::failure(errno, IoOperation::Open));
    if (IoStatus made = file_.make(directory_.get(), 0666); !made.ok()) return failed(made);
    buffer_.reserve(kBlock);
    return {};
}

void ExclusiveFile::writeBuffer() {
    if (IoStatus wrote = file_.write(buffer_.data(), buffer_.size()); !wrote.ok())
        failure_ = IoStatus::failure(wrote.error, wrote.operation, path_);
    buffer_.clear();
}

void ExclusiveFile::writeLine(std::string_view line) {
    if (!failure_.ok()) return;
    // A long line (a block of lines) goes out as it is, without a copy.
    if (line.size() >= kBlock / 2) {
        // The gathered lines must go out first, or this line would overtake them in the file.
        writeBuffer();
        if (!failure_.ok()) return;
        if (IoStatus wrote = file_.write(line.data(), line.size()); !wrote.ok()) {
            failure_ = IoStatus::failure(wrote.error, wrote.operation, path_);
            return;
        }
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
    if (IoStatus synced = file_.sync(); !synced.ok()) return failed(synced);
    // The name is given after the sync, so that it does not stand for text that could still fail
    // to reach the disk.
    if (IoStatus named = file_.linkWithoutReplacing(nameOf(path_)); !named.ok()) return failed(named);
    file_.drop();
    ::fsync(directory_.get());
    return {};
}

}  // namespace dbms
