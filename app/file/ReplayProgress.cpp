/*
 * Keeps the state behind a progress line and words it on request. The replaying thread calls
 * begin() or beginOpen(), then end(), while the status line calls text() through the callback
 * given in the constructor; atomics carry the changing values between them.
 */
#include "app/file/ReplayProgress.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/file/ImportProgress.h"
#include "store/io/Progress.h"

namespace dbms {

ReplayProgress::ReplayProgress(bool shown) {
    if (shown) line_.emplace([this](std::size_t) { return text(); }, std::chrono::seconds(1));
}

void ReplayProgress::begin(std::string what, std::uint64_t size) {
    what_ = std::move(what);
    size_ = size;
    note(0, 0);
    // Stored last, with release, so that a text() that sees true also sees the name and size set
    // above.
    running_.store(true, std::memory_order_release);
}

void ReplayProgress::beginOpen(std::string what, std::uint64_t size) {
    if (!line_) return;
    followsOpen_ = true;
    followReplays(true);
    begin(std::move(what), size);
}

void ReplayProgress::end() {
    running_.store(false, std::memory_order_release);
    if (followsOpen_) followReplays(false);
    if (line_) line_->erase();
}

std::string ReplayProgress::text() {
    if (!running_.load(std::memory_order_acquire)) return "";
    const ReplayReading place =
        followsOpen_ ? readReplay()
                     : ReplayReading{lines_.load(std::memory_order_relaxed), bytes_.load(std::memory_order_relaxed)};
    const std::uint64_t lines = place.lines;
    std::string text =
        "dbms-file: " + what_ + ": " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " replayed";
    if (size_ > 0) {
        // The bytes noted can exceed the size, as a last line without a newline is counted with
        // one; the cap keeps the share at 100% or below. 512 bytes of 2048 give 25%.
        const std::uint64_t bytes = std::min(place.bytes, size_);
        text += ", " + megabytesText(static_cast<double>(bytes)) + " of " + megabytesText(static_cast<double>(size_)) +
                " MB (" + std::to_string(bytes * 100 / size_) + "%)";
    }
    return text;
}

}  // namespace dbms
