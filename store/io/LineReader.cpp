#include "store/io/LineReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/RoomText.h"

namespace dbms {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;

}  // namespace

LineReader::LineReader(int fd, std::function<void()> beforeRead)
    : fd_(fd), beforeRead_(std::move(beforeRead)), buffer_(kBlock) {}

void LineReader::limitLineLength(std::size_t maxLength, std::string source) {
    maxLength_ = maxLength;
    source_ = std::move(source);
}

bool LineReader::fill() {
    if (finished_) return false;
    if (beforeRead_) beforeRead_();
    for (;;) {
        // After a Ctrl-C the input ends here, for its reader to say so: a
        // read that waits, or input without end (/dev/zero), stops.
        if (interruptRequested != 0) {
            finished_ = true;
            return false;
        }
        ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) status_ = IoStatus::failure(errno, IoOperation::Read, source_);
            finished_ = true;
            return false;
        }
        start_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }
}

void LineReader::reportTooLong() {
    ++skipped_;
    reportError(fillText(Message::LineTooLong, {source_, std::to_string(maxLength_), restNotRead()}));
}

std::string LineReader::restNotRead() const { return limited() ? fillText(Message::RestNotRead, {source_}) : ""; }

void LineReader::reportLineOutOfMemory() const noexcept {
    // Built in room of its own: memory has run out.
    static char room[4096];
    static char rest[4096];
    RoomText restText(rest, sizeof rest);
    if (limited()) restText.fill(Message::RestNotRead, {source_});
    RoomText message(room, sizeof room);
    message.fill(Message::LineOutOfMemory, {restText.cut() ? std::string_view() : restText.view()});
    reportError(message.view());
}

bool LineReader::nextLine(std::string& line) {
    for (;;) {
        bool tooLong = false;
        try {
            if (!readLine(line, tooLong)) return false;
            if (!tooLong) return true;
            std::string().swap(line);
            reportTooLong();
        } catch (const std::bad_alloc&) {
            // The line cannot be held: give its memory back and go on after it,
            // saying so first, since a line that never ends is skipped for ever.
            std::string().swap(line);
            ++skipped_;
            reportLineOutOfMemory();
        }
        // A file whose line is longer than any statement is no database, and
        // may never end a line (a link to /dev/zero): its reading stops here.
        if (limited()) {
            finished_ = true;
            return false;
        }
        skipLine();
    }
}

bool LineReader::nextLineSlowly(std::string_view& line) {
    while (start_ != end_) {
        const char* begin = buffer_.data() + start_;
        const void* feed = std::memchr(begin, '\n', end_ - start_);
        if (feed == nullptr) break;
        auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
        start_ += length + 1;
        if (length <= maxLength_) {
            line = std::string_view(begin, length);
            return true;
        }
        // Only where the rest of a file is held whole.
        reportTooLong();
        if (limited()) {
            start_ = end_;
            finished_ = true;
            return false;
        }
    }
    bool any = nextLine(pieced_);
    line = pieced_;
    return any;
}

void LineReader::holdAtLeast(std::size_t bytes) {
    if (bytes <= buffer_.capacity()) return;
    // Counted first; a reserve that fails leaves it counted until the reader ends.
    heldBytes_.add(bytes - buffer_.capacity());
    buffer_.reserve(bytes);
}

void LineReader::readRest() {
    if (finished_) return;
    // The unread part of the block first, then the rest, all in buffer_.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    end_ -= start_;
    start_ = 0;
    buffer_.resize(end_);
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
        off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at >= 0 && status.st_size > at) holdAtLeast(end_ + static_cast<std::size_t>(status.st_size - at) + 1);
    }
    for (;;) {
        // May throw: buffer_ then holds [0, end_), all that was read.
        if (buffer_.capacity() - end_ < kBlock) holdAtLeast(2 * buffer_.capacity() + kBlock);
        buffer_.resize(buffer_.capacity());
        ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) status_ = IoStatus::failure(errno, IoOperation::Read, source_);
            finished_ = true;
            return;
        }
        end_ += static_cast<std::size_t>(got);
    }
}

void LineReader::skipLine() {
    for (;;) {
        if (start_ == end_ && !fill()) return;
        const char* begin = buffer_.data() + start_;
        const void* feed = std::memchr(begin, '\n', end_ - start_);
        if (feed != nullptr) {
            start_ += static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1;
            return;
        }
        start_ = end_;
    }
}

bool LineReader::readLine(std::string& line, bool& tooLong) {
    line.clear();
    bool any = false;
    for (;;) {
        if (start_ == end_ && !fill()) return any;
        any = true;
        const char* begin = buffer_.data() + start_;
        const void* feed = std::memchr(begin, '\n', end_ - start_);
        const std::size_t length =
            feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) : end_ - start_;
        if (length > maxLength_ - line.size()) {
            // The rest of the line, to its line feed, is skipped by the caller.
            tooLong = true;
            return true;
        }
        line.append(begin, length);
        if (feed != nullptr) {
            start_ += length + 1;
            return true;
        }
        start_ = end_;
    }
}

}  // namespace dbms
