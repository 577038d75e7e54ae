#include "app/file/TerminalPager.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace dbms {
namespace {

// The command of the user's pager, "" for none. Without PAGER, less when
// the shell finds it, else cat, which writes the table as it comes.
std::string pagerCommand() {
    if (const char* pager = std::getenv("PAGER"); pager != nullptr) return pager;
    return "if command -v less >/dev/null 2>&1; then exec less -FRSX; else exec cat; fi";
}

}  // namespace

TerminalPager::TerminalPager() : atTerminal_(::isatty(STDOUT_FILENO) == 1) {
    if (!atTerminal_) return;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        columns_ = size.ws_col;
        lines_ = size.ws_row;
    }
}

TerminalPager::~TerminalPager() { finish(); }

int TerminalPager::outputFor(std::size_t lineCount) {
    if (!atTerminal_ || lines_ == 0 || lineCount < lines_) return STDOUT_FILENO;
    const std::string command = pagerCommand();
    if (command.empty()) return STDOUT_FILENO;
    int ends[2];
    if (::pipe(ends) != 0) return STDOUT_FILENO;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return STDOUT_FILENO;
    }
    if (child == 0) {
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[0]);
    // A pager that quits before the end makes the writes fail, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    input_ = ends[1];
    pager_ = child;
    return input_;
}

void TerminalPager::finish() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pager_ > 0) {
        int status = 0;
        while (::waitpid(pager_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pager_ = -1;
}

}  // namespace dbms
