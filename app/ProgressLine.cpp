/*
 * Turns the engine's progress counters into the text of a status line and ties that line to the
 * engine's phases. The status line's thread calls progressText() at each redraw, while the engine
 * calls onPhaseEnd(), which takes no argument and so finds the line through shownLine.
 */
#include "app/ProgressLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string_view>

#include "store/io/Messages.h"
#include "store/io/Progress.h"

namespace dbms {
namespace {

// The line of the statement that runs, for the engine's thread to erase.
std::atomic<StatusLine*> shownLine{nullptr};

std::string_view workName(ProgressWork work) {
    switch (work) {
        case ProgressWork::Product:
            return "product";
        case ProgressWork::Union:
            return "union";
        case ProgressWork::Difference:
            return "difference";
        default:
            return "";
    }
}

}  // namespace

std::string progressText() {
    const ProgressReading now = readProgress();
    std::string text;
    if (now.work == ProgressWork::None) return text;
    // Capped at total, so that the percentage stays within 100.
    const std::uint64_t done = std::min(now.done, now.total);
    // Whole percent, rounded down: 199 of 200 gives 99. A total of 0 must not reach the division.
    const std::string percent = now.total == 0 ? "0" : std::to_string(done * 100 / now.total);
    if (now.work == ProgressWork::Save) {
        if (now.total == 0) return text;
        text = fillText(Message::ProgressSaving, {std::to_string(done), std::to_string(now.total), percent});
    } else if (now.total == 0) {
        text = fillText(Message::ProgressComparing, {workName(now.work)});
    } else {
        text = fillText(Message::ProgressCounted, {workName(now.work), std::to_string(done / now.unitsPerItem),
                                                   std::to_string(now.total / now.unitsPerItem), percent});
    }
    return "dbms: " + text;
}

ProgressLine::ProgressLine() : line_([](std::size_t) { return progressText(); }, std::chrono::seconds(1)) {
    // The pointer is set before the engine can call back, and the destructor withdraws them in
    // reverse, before line_ itself is destroyed.
    shownLine.store(&line_);
    watchProgress(&ProgressLine::onPhaseEnd);
}

ProgressLine::~ProgressLine() {
    watchProgress(nullptr);
    shownLine.store(nullptr);
}

void ProgressLine::onPhaseEnd() {
    if (StatusLine* line = shownLine.load()) line->erase();
}

}  // namespace dbms
