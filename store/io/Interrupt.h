#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "store/Exception.h"
#include "store/io/Progress.h"

namespace dbms {

// Ctrl-C at a terminal asks the statement that runs to stop. The signal
// handler only sets a flag; the long loops of the engine (product, union,
// difference, display, saving, replaying a file) test it every few thousand
// rows with pollInterrupt() and throw Interrupted when it is set. Everything
// a statement builds is registered only once it is complete, so unwinding
// leaves the registry and the database files as they were, as running out of
// memory does. The flag is never set unless a handler is installed, which the
// program does only at a terminal.
// The flag is a lock-free atomic, which a signal handler may set and the
// threads of a statement may all read.
extern std::atomic<int> interruptRequested;
static_assert(std::atomic<int>::is_always_lock_free);

// Thrown by pollInterrupt(); caught by the prompt loop, which says what was
// cancelled. Statements that know more about the state they leave (OPEN,
// SAVE) add it on the way out.
class Interrupted : public Exception {
public:
    Interrupted() : Exception("the statement was cancelled") {}
    // What the cancellation left behind, "" when nothing changed.
    const std::string& consequence() const { return consequence_; }
    void setConsequence(std::string text) { consequence_ = std::move(text); }

private:
    std::string consequence_;
};

[[noreturn]] void throwInterrupted();

// Throws Interrupted when Ctrl-C was pressed since the flag was last cleared.
inline void pollInterrupt() {
    if (interruptRequested.load(std::memory_order_relaxed) != 0) throwInterrupted();
}

// The rows between two polls in the engine's loops: a poll costs one load
// and one branch per this many rows.
constexpr std::size_t kRowsPerPoll = 4096;

// Calls body(first, last) for the runs of kRowsPerPoll rows, or fewer at the
// end, that make up rows 0 to count - 1, in order, and polls before each.
template <typename Body>
void forEachBlockPolled(std::size_t count, Body body) {
    for (std::size_t first = 0; first < count; first += kRowsPerPoll) {
        pollInterrupt();
        body(first, count - first < kRowsPerPoll ? count : first + kRowsPerPoll);
    }
}

// Calls body(i) for every i from 0 to count - 1, in order, and polls before
// each run of kRowsPerPoll of them: the loop itself tests nothing per row.
template <typename Body>
void forEachPolled(std::size_t count, Body body) {
    forEachBlockPolled(count, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) body(i);
    });
}

// Calls body(i) for every i from 0 to count - 1, in order, where each call
// makes rowsPerStep rows: polls before about every kRowsPerPoll rows' worth
// of calls, and before every call when one call makes as many, and adds the
// rows made since the last poll to the progress of the statement.
template <typename Body>
void forEachStepPolled(std::size_t count, std::size_t rowsPerStep, Body body) {
    std::size_t mask = kRowsPerPoll - 1;
    while (mask > 0 && (mask + 1) * rowsPerStep > kRowsPerPoll) mask >>= 1;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if ((i & mask) == 0) {
            pollInterrupt();
            addProgress(static_cast<std::uint64_t>(i - counted) * rowsPerStep);
            counted = i;
        }
        body(i);
    }
    addProgress(static_cast<std::uint64_t>(count - counted) * rowsPerStep);
}

// Sets interruptRequested on SIGINT from now on (without ending the run).
// A system call that waits when the signal comes fails with EINTR; callers
// that retry it must poll first.
void catchInterrupts();
void clearInterrupt();

}  // namespace dbms
