#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dbms {

// One line on standard error, a terminal, that says how far long work has
// come: a thread of its own draws it once quietFor has passed and redraws it
// a few times a second from text(width), which reads counters that the work
// keeps ("" draws nothing, and erases a line drawn). The line is cut to the
// terminal's width and erased, leaving the screen as it was, by erase() or
// at the end of the object's life. The thread runs with SIGINT blocked, so
// that Ctrl-C reaches the work's thread and breaks off a call that waits.
class StatusLine {
public:
    using Text = std::function<std::string(std::size_t width)>;
    StatusLine(Text text, std::chrono::milliseconds quietFor);
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Erases the line if it is drawn; it is drawn again at the next redraw
    // if text() says something then.
    void erase();

    // Whether standard error is a terminal, where alone a line is drawn.
    static bool canDraw();

private:
    void run(std::chrono::milliseconds quietFor);
    void drawLocked();
    void eraseLocked();

    Text text_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool drawn_ = false;
    std::string last_;
    std::thread thread_;
};

// text cut to fit a terminal width columns wide without wrapping (the last
// column stays free); text is ASCII.
std::string fitWidth(std::string text, std::size_t width);

}  // namespace dbms
