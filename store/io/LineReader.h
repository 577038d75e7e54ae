#pragma once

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

    // False at end of input, when the descriptor cannot be read, or once
    // Ctrl-C has set interruptRequested (store/Interrupt.h), which the
    // caller then tests. A line too
    // long to hold in memory is skipped, with a message on standard error
    // written when the skipping begins.
    bool nextLine(std::string& line);
    // As nextLine, with the line as a view, valid until the next call: of the
    // reader's own block when the line lies within it, so that it is not copied.
    bool nextLine(std::string_view& line);
    // The errno of a failed read, 0 when input simply ended.
    int error() const { return error_; }

private:
    bool fill();
    bool readLine(std::string& line);
    // Consumes the input up to and including the next line feed.
    void skipLine();

    int fd_;
    std::function<void()> beforeRead_;
    std::vector<char> buffer_;
    // A line that did not lie within one block, for the view.
    std::string pieced_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool finished_ = false;
    int error_ = 0;
};

}  // namespace dbms
