/*
 * Keeps the progress of a running statement in separate atomics, which the working thread stores
 * and a watcher loads without a lock. A phase stores its counts first and its work last, with
 * release; readProgress loads the work first, with acquire, so a reader that sees the work sees
 * counts no older than that phase's start.
 */
#include "store/io/Progress.h"

namespace dbms {

namespace progress_detail {
std::atomic<int> work{0};
std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> total{0};
std::atomic<std::uint64_t> unitsPerItem{1};
}  // namespace progress_detail

namespace {
std::atomic<void (*)()> phaseEndHook{nullptr};
std::atomic<bool> replayFollowed{false};
std::atomic<std::uint64_t> replayLines{0};
std::atomic<std::uint64_t> replayBytes{0};
}  // namespace

ProgressReading readProgress() {
    ProgressReading reading;
    reading.work = static_cast<ProgressWork>(progress_detail::work.load(std::memory_order_acquire));
    reading.total = progress_detail::total.load(std::memory_order_relaxed);
    reading.unitsPerItem = progress_detail::unitsPerItem.load(std::memory_order_relaxed);
    // The loads are not one snapshot: a restart between them can pair the old total with the new
    // done.
    reading.done = progress_detail::done.load(std::memory_order_relaxed);
    return reading;
}

void watchProgress(void (*onPhaseEnd)()) { phaseEndHook.store(onPhaseEnd); }
bool progressWatched() { return phaseEndHook.load(std::memory_order_relaxed) != nullptr; }

ProgressPhase::ProgressPhase(ProgressWork work, std::uint64_t total, std::uint64_t unitsPerItem) {
    restart(total, unitsPerItem);
    progress_detail::work.store(static_cast<int>(work), std::memory_order_release);
}

void ProgressPhase::restart(std::uint64_t total, std::uint64_t unitsPerItem) {
    progress_detail::done.store(0, std::memory_order_relaxed);
    // Zero becomes 1, so that dividing by it stays defined.
    progress_detail::unitsPerItem.store(unitsPerItem == 0 ? 1 : unitsPerItem, std::memory_order_relaxed);
    progress_detail::total.store(total, std::memory_order_release);
}

ProgressPhase::~ProgressPhase() {
    // Cleared before the hook runs, so a hook that reads the progress finds None.
    progress_detail::work.store(static_cast<int>(ProgressWork::None), std::memory_order_release);
    if (auto* hook = phaseEndHook.load(std::memory_order_relaxed)) hook();
}

void followReplays(bool on) {
    // Zeroed before the release store, so whoever sees following on sees no counts left from
    // before.
    noteReplay(0, 0);
    replayFollowed.store(on, std::memory_order_release);
}
bool replaysFollowed() { return replayFollowed.load(std::memory_order_acquire); }
void noteReplay(std::uint64_t lines, std::uint64_t bytes) {
    replayLines.store(lines, std::memory_order_relaxed);
    replayBytes.store(bytes, std::memory_order_relaxed);
}
ReplayReading readReplay() {
    return {replayLines.load(std::memory_order_relaxed), replayBytes.load(std::memory_order_relaxed)};
}

}  // namespace dbms
