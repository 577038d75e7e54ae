#include "store/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace dbms {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
    if (!temporaryPath_.empty()) {
        stream_.close();
        ::unlink(temporaryPath_.c_str());
    }
}

void AtomicFile::fail(const std::string& what) {
    if (error_.empty()) error_ = what + ": " + std::strerror(errno);
}

bool AtomicFile::open() {
    std::string pattern = path_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        fail("cannot create a file beside it");
        return false;
    }
    temporaryPath_ = name.data();
    // mkstemp makes the file private; a database file gets the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // Large blocks: a database file can hold millions of lines.
    buffer_.resize(1 << 20);
    stream_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    stream_.open(temporaryPath_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        fail("cannot open the temporary file");
        return false;
    }
    return true;
}

void AtomicFile::writeLine(std::string_view line) {
    // Straight into the stream's buffer, which has nothing to format; a short
    // write marks the stream bad, for commit() to find.
    std::streambuf& sink = *stream_.rdbuf();
    auto size = static_cast<std::streamsize>(line.size());
    if (sink.sputn(line.data(), size) != size || sink.sputc('\n') != '\n') stream_.setstate(std::ios::badbit);
}

bool AtomicFile::commit() {
    stream_.flush();
    if (!stream_) {
        fail("cannot write");
        return false;
    }
    stream_.close();
    if (stream_.fail()) {
        fail("cannot write");
        return false;
    }
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        fail("cannot replace it");
        return false;
    }
    temporaryPath_.clear();
    return true;
}

}  // namespace dbms
