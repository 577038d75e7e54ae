#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/io/ByteScan.h"
#include "store/io/IoStatus.h"
#include "store/io/MemoryLimit.h"

namespace dbms {

// Reads lines from a file descriptor in large blocks. A line is everything up
// to the next line feed, which is consumed and not kept; nothing else is
// removed. A last line without a line feed is read too.
class LineReader {
public:
    // beforeRead runs before every read from the descriptor, that is, before
    // the program may wait for input.
    explicit LineReader(int fd, std::function<void()> beforeRead = {});
    void runBeforeEachRead(std::function<void()> beforeRead) { beforeRead_ = std::move(beforeRead); }

    // A line longer than maxLength bytes, or one too long to hold in memory,
    // ends the input, with a message on standard error that names source:
    // such a file is no list of statements, and may never end a line.
    void limitLineLength(std::size_t maxLength, std::string source);

    // False at end of input, when the descriptor cannot be read, or once
    // Ctrl-C has set interruptRequested (store/io/Interrupt.h), which the caller
    // then tests. Without a limit, a line too long to hold in memory is
    // skipped, with a message on standard error written when the skipping
    // begins.
    bool nextLine(std::string& line);
    // As nextLine, with the line as a view, valid until the next call: of the
    // reader's own block when the line lies within it, so that it is not copied.
    // Inline for a line that ends within the block, found 32 bytes at a time
    // (store/io/ByteScan.h): the step that every statement of a script or a
    // database file takes.
    bool nextLine(std::string_view& line) {
        const char* const begin = buffer_.data() + start_;
        const std::size_t held = end_ - start_;
        // One offset counts the steps, compared with where the last whole one may start.
        std::size_t at = 0;
        if (held >= 32) {
            for (const std::size_t last = held - 32; at <= last; at += 32) {
                const std::size_t feed = byte_scan::Scan::firstFeed32(begin + at);
                if (feed == 32) continue;
                return takeLine(line, begin, at + feed) || nextLineSlowly(line);
            }
        }
        if (held - at >= 16) {
            const std::size_t feed = byte_scan::Scan::firstFeed16(begin + at);
            if (feed != 16 && takeLine(line, begin, at + feed)) return true;
        }
        return nextLineSlowly(line);
    }
    // As nextLine, with the line copied into room while its line feed is
    // looked for, thirty-two bytes at a time, when it lies within the block
    // and fits in room with what the last step copies past it: line is then
    // the view of the copy, so that a caller that keeps the line (the command
    // history) need not copy it again. Up to 31 bytes past the line's end in
    // room may be written. Otherwise, as nextLine.
    bool nextLine(std::string_view& line, std::span<char> room) {
        const char* const begin = buffer_.data() + start_;
        const std::size_t most = std::min(end_ - start_, room.size());
        if (most >= 32) {
            char* const to = room.data();
            for (std::size_t at = 0, last = most - 32; at <= last; at += 32) {
                const std::size_t feed = byte_scan::Scan::copyFirstFeed32(to + at, begin + at);
                if (feed == 32) continue;
                const std::size_t length = at + feed;
                if (length > maxLength_) break;
                start_ += length + 1;
                line = std::string_view(to, length);
                return true;
            }
        }
        return nextLine(line);
    }
    // Reads what is left of the input into memory, up to its end: the lines
    // still to come are then those the input held now, and the descriptor is
    // not read again (it may be closed). Throws std::bad_alloc when the rest
    // cannot be held; what was read stays held, and reading goes on from the
    // descriptor. A failed read ends the input, as it would later.
    void readRest();
    // Ok when input simply ended; else the failed read (its errno,
    // IoOperation::Read, and the source named to limitLineLength, if any).
    const IoStatus& status() const { return status_; }
    // The lines skipped so far because they could not be held in memory or
    // passed the limit.
    std::size_t skippedLines() const { return skipped_; }

private:
    // Takes the length bytes at begin, the start of the rest of the block, as
    // the line, unless they are more than the limit.
    bool takeLine(std::string_view& line, const char* begin, std::size_t length) {
        if (length > maxLength_) return false;
        start_ += length + 1;
        line = std::string_view(begin, length);
        return true;
    }
    bool nextLineSlowly(std::string_view& line);
    bool fill();
    // False at end of input; sets tooLong, and keeps no text, for a line
    // longer than the limit.
    bool readLine(std::string& line, bool& tooLong);
    // Makes buffer_ hold at least bytes, counting what it adds against the memory limit.
    void holdAtLeast(std::size_t bytes);
    // Consumes the input up to and including the next line feed.
    void skipLine();
    void reportTooLong();
    void reportLineOutOfMemory() const noexcept;
    bool limited() const { return maxLength_ != SIZE_MAX; }
    // What a message adds when a line ends a limited input.
    std::string restNotRead() const;

    int fd_;
    std::function<void()> beforeRead_;
    std::vector<char> buffer_;
    // What readRest made buffer_ hold, counted against the memory limit.
    memory_limit::Charge heldBytes_;
    // A line that did not lie within one block, for the view.
    std::string pieced_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t maxLength_ = SIZE_MAX;
    std::string source_;
    std::size_t skipped_ = 0;
    bool finished_ = false;
    IoStatus status_;
};

}  // namespace dbms
