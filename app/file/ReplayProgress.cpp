#include "app/file/ReplayProgress.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/file/ImportProgress.h"

namespace dbms {

ReplayProgress::ReplayProgress(bool shown) {
    if (shown) line_.emplace([this](std::size_t) { return text(); }, std::chrono::seconds(1));
}

void ReplayProgress::begin(std::string what, std::uint64_t size) {
    what_ = std::move(what);
    size_ = size;
    note(0, 0);
    running_.store(true, std::memory_order_release);
}

void ReplayProgress::end() {
    running_.store(false, std::memory_order_release);
    if (line_) line_->erase();
}

std::string ReplayProgress::text() {
    if (!running_.load(std::memory_order_acquire)) return "";
    const std::uint64_t lines = lines_.load(std::memory_order_relaxed);
    std::string text =
        "dbms-file: " + what_ + ": " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " replayed";
    if (size_ > 0) {
        const std::uint64_t bytes = std::min(bytes_.load(std::memory_order_relaxed), size_);
        text += ", " + megabytesText(static_cast<double>(bytes)) + " of " + megabytesText(static_cast<double>(size_)) +
                " MB (" + std::to_string(bytes * 100 / size_) + "%)";
    }
    return text;
}

}  // namespace dbms
