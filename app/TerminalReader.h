#pragma once

#include <string>
#include <string_view>

#include "app/LineRead.h"

namespace dbms {

// Reads lines typed at a terminal without a line editor: the terminal's own
// line discipline does the editing (erase, kill), and this reader takes the
// lines it hands over. Unlike the plain line reader it ends at no end of
// input for good (Ctrl-D may be pressed again), and a Ctrl-C while it waits
// discards the line: the signal handler must be installed without
// SA_RESTART, so that the wait is broken off (store/io/Interrupt.h).
class TerminalReader {
public:
    explicit TerminalReader(int fd) : fd_(fd) {}

    // Writes the prompt to out(); the caller flushes it before nextLine().
    void prompt() const;
    // Reads one line, without its line feed. When the line typed holds no
    // token (white space alone, as the tokenizer sees it) and a line was
    // kept, that line is the one read: Enter on the empty line runs it as
    // it is. A line with a form feed (Ctrl-L) clears the screen first.
    LineRead nextLine(std::string& line);
    // The line that Enter on the next, empty line runs.
    void keep(const std::string& text) { kept_ = text; }
    // How a kept line is run again, for the warning that keeps it.
    static std::string_view rerunAdvice();

private:
    int fd_;
    std::string kept_;
    // What was read past the last line handed over.
    std::string pending_;
};

}  // namespace dbms
