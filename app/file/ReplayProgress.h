#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "app/StatusLine.h"

namespace dbms {

// The line that dbms-file check and compare draw on standard error, a
// terminal, while they replay a long script or database file
// (app/StatusLine): which file, the lines replayed so far and the bytes of
// the file they make, of its size. The replay notes its place once a block of
// lines; the line's thread reads it.
class ReplayProgress {
public:
    // shown: whether to draw at all (standard error a terminal, no --quiet).
    explicit ReplayProgress(bool shown);

    // Begins the replay of the file named what (for the line) of size bytes (0: not known).
    void begin(std::string what, std::uint64_t size);
    // As begin, for the replay of a database file by the statement OPEN,
    // whose place the OPEN notes itself (store/io/Progress.h).
    void beginOpen(std::string what, std::uint64_t size);
    // Ends it and erases the line, before a message is written.
    void end();
    // The lines replayed, and the bytes they make.
    void note(std::uint64_t lines, std::uint64_t bytes) {
        lines_.store(lines, std::memory_order_relaxed);
        bytes_.store(bytes, std::memory_order_relaxed);
    }
    // How many lines a replay runs between two notes.
    static constexpr std::uint64_t kLinesPerNote = 256;

private:
    std::string text();

    std::atomic<bool> running_{false};
    bool followsOpen_ = false;
    std::string what_;
    std::uint64_t size_ = 0;
    std::atomic<std::uint64_t> lines_{0};
    std::atomic<std::uint64_t> bytes_{0};
    std::optional<StatusLine> line_;
};

}  // namespace dbms
