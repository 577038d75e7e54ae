#pragma once

#include <atomic>
#include <cstddef>

namespace dbms {

// The one limit on the memory of a run. The store's large allocations (the
// blocks of columns and value ends, the command history, the hash sets of
// union and difference, the rest of a file that a replay holds) are counted
// together; one that would take the count past the limit fails with a
// ResourceLimit, a std::bad_alloc, before anything is allocated. And since
// the machine is shared, once every kMachineCheckBytes of counted growth
// /proc/meminfo is read: a block that would leave the machine's available
// memory below the machine reserve fails alike. Blocks are counted, not
// values, so the count costs an atomic add a block. Nothing is limited until
// setMemoryLimit or limitMemoryToMachine (store/io/MachineMemory.h) is called.

constexpr std::size_t kNoMemoryLimit = static_cast<std::size_t>(-1);
constexpr std::size_t kMachineCheckBytes = std::size_t{32} << 20;

// Counted bytes may reach limit; machineReserve 0 leaves the machine unread.
void setMemoryLimit(std::size_t limit, std::size_t machineReserve = 0);
std::size_t memoryLimit();
// The bytes counted now.
std::size_t memoryCounted();

namespace memory_limit {

// Counts bytes more; throws ResourceLimit, counting nothing, when they would
// pass the limit or the machine's reserve.
void charge(std::size_t bytes);
// Counts bytes less, that charge counted.
void discharge(std::size_t bytes) noexcept;

// While one lives, the count may pass the limit by a headroom of a
// thirty-second of it, unless a replay runs (ReplayScope). The command
// history opens one as it takes a block, and the parser as it splits a line
// into tokens, so that once a statement has filled the limit the statements
// typed next can still be recorded and run (a CLOSE that gives memory back,
// a SHOW, EXIT); the lines that a replay adds get none, or a replay that
// goes on would fill the headroom too.
namespace detail {
extern std::atomic<bool> headroomOpen;
extern std::atomic<int> replayDepth;
}  // namespace detail
class StatementHeadroom {
public:
    StatementHeadroom() { detail::headroomOpen.store(true, std::memory_order_relaxed); }
    ~StatementHeadroom() { detail::headroomOpen.store(false, std::memory_order_relaxed); }
    StatementHeadroom(const StatementHeadroom&) = delete;
    StatementHeadroom& operator=(const StatementHeadroom&) = delete;
};
// For the length of the replay of a file (OPEN).
class ReplayScope {
public:
    ReplayScope() { detail::replayDepth.fetch_add(1, std::memory_order_relaxed); }
    ~ReplayScope() { detail::replayDepth.fetch_sub(1, std::memory_order_relaxed); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;
};

// Bytes counted for the lifetime of the object.
class Charge {
public:
    Charge() = default;
    explicit Charge(std::size_t bytes) : bytes_(bytes) { charge(bytes); }
    ~Charge() { discharge(bytes_); }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;
    // Counts bytes more (throws as charge does, then counting as before).
    void add(std::size_t bytes) {
        charge(bytes);
        bytes_ += bytes;
    }

private:
    std::size_t bytes_ = 0;
};

}  // namespace memory_limit

}  // namespace dbms
