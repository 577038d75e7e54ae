/*
 * Draws and erases one terminal line from a background thread. The thread sleeps on wake_ between
 * redraws, which frees mutex_ for erase() on another thread; drawn_ and last_ record what the
 * screen shows.
 */
#include "app/StatusLine.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): pthread_sigmask is POSIX's
#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <utility>

namespace dbms {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::size_t terminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::string fitWidth(std::string text, std::size_t width) {
    // One column stays free: width 80 keeps 79 characters. A width of 0 cuts nothing.
    if (width > 0 && text.size() > width - 1) text.resize(width - 1);
    return text;
}

bool StatusLine::canDraw() { return isatty(STDERR_FILENO) == 1; }

StatusLine::StatusLine(Text text, std::chrono::milliseconds quietFor) : text_(std::move(text)) {
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    // A new thread inherits its creator's signal mask, so SIGINT is blocked before the thread
    // starts and the caller's mask is restored after.
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    try {
        thread_ = std::thread([this, quietFor] { run(quietFor); });
    } catch (const std::system_error&) {
        // Without a thread the work goes on as it would, without the line.
        stop_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

StatusLine::~StatusLine() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // No lock is needed here: the thread has been joined, or never started.
    eraseLocked();
}

void StatusLine::erase() {
    const std::lock_guard lock(mutex_);
    eraseLocked();
}

void StatusLine::run(std::chrono::milliseconds quietFor) {
    std::unique_lock lock(mutex_);
    // True means that stop_ was set within the quiet time, so short work draws nothing.
    if (wake_.wait_for(lock, quietFor, [this] { return stop_; })) return;
    while (!stop_) {
        drawLocked();
        wake_.wait_for(lock, kRedrawEvery, [this] { return stop_; });
    }
}

void StatusLine::drawLocked() {
    // Runs with mutex_ held, so text_ must not call erase(), which locks it too.
    const std::string text = fitWidth(text_(terminalWidth()), terminalWidth());
    if (text.empty()) {
        eraseLocked();
        return;
    }
    // An unchanged text is not written again; eraseLocked() clears drawn_, so the same text is
    // drawn anew after an erase.
    if (drawn_ && text == last_) return;
    // Back to the first column, the new text, and the rest of the old one cleared.
    writeAll("\r" + text + "\x1b[K");
    drawn_ = true;
    last_ = text;
}

void StatusLine::eraseLocked() {
    if (!drawn_) return;
    writeAll("\r\x1b[K");
    drawn_ = false;
    last_.clear();
}

}  // namespace dbms
