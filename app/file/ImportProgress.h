#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/StatusLine.h"

namespace dbms {

// The line that dbms-file import draws on standard error, a terminal, while
// it reads, checks and writes a large input (app/StatusLine): the stage, the
// bytes of the input done of its size, the rows so far, the rate and the time
// left. The work notes its place once a block; the line's thread reads it.
class ImportProgress {
public:
    enum class Stage : int { None, Reading, Checking, Writing };

    // shown: whether to draw at all (standard error a terminal, no --quiet).
    explicit ImportProgress(bool shown);

    // Begins a stage over an input of size bytes (0: not known yet).
    void begin(Stage stage, std::uint64_t size);
    // Ends the stage and erases the line, before a message is written.
    void end();
    // The rows written of all, as the share of the input's bytes they make.
    void noteShare(std::uint64_t rows, std::uint64_t ofRows) {
        const std::uint64_t size = size_.load(std::memory_order_relaxed);
        note(ofRows == 0 ? size : static_cast<std::uint64_t>(static_cast<double>(size) * rows / ofRows), rows);
    }
    // The bytes of the input that the stage has done, and the rows.
    void note(std::uint64_t offset, std::uint64_t rows) {
        offset_.store(offset, std::memory_order_relaxed);
        rows_.store(rows, std::memory_order_relaxed);
    }

private:
    std::string text() const;

    std::atomic<int> stage_{0};
    std::atomic<std::uint64_t> size_{0};
    std::atomic<std::uint64_t> offset_{0};
    std::atomic<std::uint64_t> rows_{0};
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::optional<StatusLine> line_;
};

// bytes in megabytes with one decimal: "12.5".
std::string megabytesText(double bytes);

}  // namespace dbms
