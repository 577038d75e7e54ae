#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// Reads lines from a file descriptor in large blocks. A line is everything up
// to the next line feed, which is consumed and not kept; nothing else is
// removed. A last line without a line feed is read too.
class LineReader {
public:
    // beforeRead runs before every read from the descriptor, that is, before
    // the program may wait for input.
    explicit LineReader(int fd, std::function<void()> beforeRead = {});

    // A line longer than maxLength bytes, or one too long to hold in memory,
    // ends the input, with a message on standard error that names source:
    // such a file is no list of statements, and may never end a line.
    void limitLineLength(std::size_t maxLength, std::string source);

    // False at end of input, when the descriptor cannot be read, or once
    // Ctrl-C has set interruptRequested (store/Interrupt.h), which the caller
    // then tests. Without a limit, a line too long to hold in memory is
    // skipped, with a message on standard error written when the skipping
    // begins.
    bool nextLine(std::string& line);
    // As nextLine, with the line as a view, valid until the next call: of the
    // reader's own block when the line lies within it, so that it is not copied.
    bool nextLine(std::string_view& line);
    // Reads what is left of the input into memory, up to its end: the lines
    // still to come are then those the input held now, and the descriptor is
    // not read again (it may be closed). Throws std::bad_alloc when the rest
    // cannot be held; what was read stays held, and reading goes on from the
    // descriptor. A failed read ends the input, as it would later.
    void readRest();
    // The errno of a failed read, 0 when input simply ended.
    int error() const { return error_; }
    // The lines skipped so far because they could not be held in memory or
    // passed the limit.
    std::size_t skippedLines() const { return skipped_; }

private:
    bool fill();
    // False at end of input; sets tooLong, and keeps no text, for a line
    // longer than the limit.
    bool readLine(std::string& line, bool& tooLong);
    // Consumes the input up to and including the next line feed.
    void skipLine();
    void reportTooLong();
    bool limited() const { return maxLength_ != SIZE_MAX; }
    // What a message adds when a line ends a limited input.
    std::string restNotRead() const;

    int fd_;
    std::function<void()> beforeRead_;
    std::vector<char> buffer_;
    // A line that did not lie within one block, for the view.
    std::string pieced_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t maxLength_ = SIZE_MAX;
    std::string source_;
    std::size_t skipped_ = 0;
    bool finished_ = false;
    int error_ = 0;
};

}  // namespace dbms
