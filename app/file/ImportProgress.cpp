/*
 * Turns the counters that the importing work notes into one line of text, which StatusLine fetches
 * by calling text(). Both sides meet in atomics alone, so a drawn line may pair an offset with the
 * rows of a neighbouring note. While no stage runs the text is empty.
 */
#include "app/file/ImportProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dbms {

std::string megabytesText(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
    return text;
}

ImportProgress::ImportProgress(bool shown) {
    if (shown) line_.emplace([this](std::size_t) { return text(); }, std::chrono::seconds(1));
}

// The stage is stored last, with release: once text() sees it by its acquire load, it also sees
// this size and not that of the stage before.
void ImportProgress::begin(Stage stage, std::uint64_t size) {
    size_.store(size, std::memory_order_relaxed);
    note(0, 0);
    stage_.store(static_cast<int>(stage), std::memory_order_release);
}

void ImportProgress::end() {
    stage_.store(static_cast<int>(Stage::None), std::memory_order_release);
    if (line_) line_->erase();
}

std::string ImportProgress::text() const {
    const auto stage = static_cast<Stage>(stage_.load(std::memory_order_acquire));
    if (stage == Stage::None) return "";
    const std::uint64_t size = size_.load(std::memory_order_relaxed);
    const std::uint64_t offset = std::min(offset_.load(std::memory_order_relaxed), size == 0 ? UINT64_MAX : size);
    const std::uint64_t rows = rows_.load(std::memory_order_relaxed);
    // The work is three passes over the input: reading it, checking it, writing it.
    const int pass = static_cast<int>(stage) - 1;
    // Time runs from construction, so the rate spans all passes: 10 MB, half checked after 3 s,
    // makes 15 MB done, 5 MB/s, and the 15 MB left take 3 s.
    const double done = static_cast<double>(size) * pass + static_cast<double>(offset);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    static const char* const kStages[] = {"", "reading", "checking", "writing"};
    std::string text =
        std::string("dbms-file: import: ") + kStages[static_cast<int>(stage)] + " " + megabytesText(offset);
    if (size > 0)
        text += " of " + megabytesText(size) + " MB (" + std::to_string(offset * 100 / size) + "%)";
    else
        text += " MB";
    if (stage != Stage::Reading) text += ", " + std::to_string(rows) + " rows";
    text += ", " + megabytesText(rate) + " MB/s";
    if (size > 0 && rate > 0) {
        const double left = (static_cast<double>(size) * 3 - done) / rate;
        text += ", about " + std::to_string(std::llround(left)) + " s left";
    }
    return text;
}

}  // namespace dbms
