#include "app/file/TerminalPager.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dbms {
namespace {

// Whether an executable file of that name is on PATH.
bool onPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = directories.find(':');
        std::string candidate(directories.substr(0, colon));
        candidate += '/';
        candidate += name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        directories.remove_prefix(colon + 1);
    }
}

// The command of the user's pager, "" for none.
std::string pagerCommand() {
    if (const char* pager = std::getenv("PAGER"); pager != nullptr) return pager;
    return onPath("less") ? "less -FRSX" : "";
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
