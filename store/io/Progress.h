#pragma once

#include <atomic>
#include <cstdint>

namespace dbms {

// How far the long statement that runs has come, for a line drawn at a
// terminal by another thread (app/ProgressLine). The engine's long loops
// add to the count once a block of rows, where they poll for Ctrl-C, so a
// statement pays nothing per row; nothing reads the counts unless a watcher
// is installed, which the program does only at a terminal.
enum class ProgressWork : int { None, Product, Union, Difference, Save };

namespace progress_detail {
extern std::atomic<int> work;
extern std::atomic<std::uint64_t> done;
extern std::atomic<std::uint64_t> total;
extern std::atomic<std::uint64_t> unitsPerItem;
}  // namespace progress_detail

// What a watcher reads: the work, done and total in units, and the units that
// make one item shown (the columns of a tuple: a product counts values).
struct ProgressReading {
    ProgressWork work = ProgressWork::None;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t unitsPerItem = 1;
};
ProgressReading readProgress();

inline void addProgress(std::uint64_t units) { progress_detail::done.fetch_add(units, std::memory_order_relaxed); }
inline void setProgress(std::uint64_t units) { progress_detail::done.store(units, std::memory_order_relaxed); }

// The function called, on the thread of the statement, when a phase of work
// ends (to erase the line before anything else is written); nullptr when no
// one watches.
void watchProgress(void (*onPhaseEnd)());
bool progressWatched();

// The counted work of one phase of a statement, from construction to the end
// of the scope, however it is left. total = 0 means a phase whose size is not
// known yet (comparing the tuples of a union).
class ProgressPhase {
public:
    ProgressPhase(ProgressWork work, std::uint64_t total, std::uint64_t unitsPerItem = 1);
    ~ProgressPhase();
    ProgressPhase(const ProgressPhase&) = delete;
    ProgressPhase& operator=(const ProgressPhase&) = delete;
    // Starts counting afresh towards total.
    static void restart(std::uint64_t total, std::uint64_t unitsPerItem = 1);
};

// The lines an OPEN has replayed and the bytes of its outermost file read,
// for dbms-file's line while it replays a database file: noted once a block
// of the file is read, and only while followed, so that no line pays for it.
struct ReplayReading {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};
void followReplays(bool on);
bool replaysFollowed();
void noteReplay(std::uint64_t lines, std::uint64_t bytes);
ReplayReading readReplay();

}  // namespace dbms
