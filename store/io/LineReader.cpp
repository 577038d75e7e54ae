#include "store/io/LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "store/Interrupt.h"
#include "store/io/Output.h"

namespace dbms {

LineReader::LineReader(int fd, std::function<void()> beforeRead)
    : fd_(fd), beforeRead_(std::move(beforeRead)), buffer_(1 << 16) {}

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
            if (got < 0) error_ = errno;
            finished_ = true;
            return false;
        }
        start_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }
}

bool LineReader::nextLine(std::string& line) {
    for (;;) {
        try {
            return readLine(line);
        } catch (const std::bad_alloc&) {
            // The line cannot be held: give its memory back and go on after it,
            // saying so first, since a line that never ends is skipped for ever.
            std::string().swap(line);
            reportError("not enough memory to hold a line of the input; it was skipped");
            skipLine();
        }
    }
}

bool LineReader::nextLine(std::string_view& line) {
    if (start_ != end_) {
        const char* begin = buffer_.data() + start_;
        const void* feed = std::memchr(begin, '\n', end_ - start_);
        if (feed != nullptr) {
            auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
            start_ += length + 1;
            line = std::string_view(begin, length);
            return true;
        }
    }
    bool any = nextLine(pieced_);
    line = pieced_;
    return any;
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

bool LineReader::readLine(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (start_ == end_ && !fill()) return any;
        any = true;
        const char* begin = buffer_.data() + start_;
        const void* feed = std::memchr(begin, '\n', end_ - start_);
        if (feed != nullptr) {
            auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
            line.append(begin, length);
            start_ += length + 1;
            return true;
        }
        line.append(begin, end_ - start_);
        start_ = end_;
    }
}

}  // namespace dbms
