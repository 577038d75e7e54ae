#pragma once

#include <sys/types.h>

#include <cstddef>

namespace dbms {

// What show does only when its standard output is a terminal: it learns the
// terminal's size, and sends a table longer than the screen through the
// user's pager ($PAGER, or less -FRSX when PAGER is unset and less is
// there; none when PAGER is empty). A piped run has neither.
class TerminalPager {
public:
    TerminalPager();
    ~TerminalPager();
    TerminalPager(const TerminalPager&) = delete;
    TerminalPager& operator=(const TerminalPager&) = delete;

    // The terminal's columns, 0 when not known.
    std::size_t columns() const { return columns_; }

    // For output of about lineCount lines: starts the pager when the output
    // is longer than the screen, and gives the descriptor to write to
    // (the pager's input, or standard output).
    int outputFor(std::size_t lineCount);
    // Whether a failed write is the pager's quitting before the end, which is no fault.
    bool paging() const { return pager_ > 0; }
    // Closes the pager's input and waits for it to end.
    void finish();

private:
    bool atTerminal_ = false;
    std::size_t columns_ = 0;
    std::size_t lines_ = 0;
    int input_ = -1;
    pid_t pager_ = -1;
};

}  // namespace dbms
