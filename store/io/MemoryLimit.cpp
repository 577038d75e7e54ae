#include "store/io/MemoryLimit.h"

#include <atomic>

#include "store/io/MachineMemory.h"
#include "store/io/ResourceLimit.h"

namespace dbms {
namespace {

constexpr const char* kLimitReached = "the statement would pass the memory limit";
constexpr const char* kMachineFull = "the machine's available memory would fall below its reserve";

// Atomic: the worker threads of union, difference and product build columns at once.
std::atomic<std::size_t> counted{0};
std::atomic<std::size_t> limitBytes{kNoMemoryLimit};
std::atomic<std::size_t> reserveBytes{0};
// All bytes ever counted, and the total at which the machine is read next.
std::atomic<std::size_t> grown{0};
std::atomic<std::size_t> nextMachineCheck{0};

// Whether the machine has room for bytes more above the reserve; read at most
// once every kMachineCheckBytes of growth, or for a block at least that large.
bool machineHasRoom(std::size_t bytes) {
    const std::size_t reserve = reserveBytes.load(std::memory_order_relaxed);
    if (reserve == 0) return true;
    const std::size_t total = grown.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t due = nextMachineCheck.load(std::memory_order_relaxed);
    if (total < due && bytes < kMachineCheckBytes) return true;
    // One thread reads for all; the others go on until the next check.
    if (!nextMachineCheck.compare_exchange_strong(due, total + kMachineCheckBytes, std::memory_order_relaxed) &&
        bytes < kMachineCheckBytes) {
        return true;
    }
    const std::size_t available = availableMachineMemory();
    return available == kUnknownMemory || (available > reserve && available - reserve >= bytes);
}

}  // namespace

void setMemoryLimit(std::size_t limit, std::size_t machineReserve) {
    limitBytes.store(limit, std::memory_order_relaxed);
    reserveBytes.store(machineReserve, std::memory_order_relaxed);
    nextMachineCheck.store(0, std::memory_order_relaxed);
}

std::size_t memoryLimit() { return limitBytes.load(std::memory_order_relaxed); }
std::size_t machineMemoryReserve() { return reserveBytes.load(std::memory_order_relaxed); }
std::size_t memoryCounted() { return counted.load(std::memory_order_relaxed); }

namespace memory_limit {

std::atomic<bool> detail::headroomOpen{false};
std::atomic<int> detail::replayDepth{0};

void charge(std::size_t bytes) {
    const std::size_t before = counted.fetch_add(bytes, std::memory_order_relaxed);
    std::size_t limit = limitBytes.load(std::memory_order_relaxed);
    if (detail::headroomOpen.load(std::memory_order_relaxed) &&
        detail::replayDepth.load(std::memory_order_relaxed) == 0 && limit != kNoMemoryLimit) {
        limit += limit / 32;
    }
    if (before + bytes < before || before + bytes > limit) {
        counted.fetch_sub(bytes, std::memory_order_relaxed);
        throw ResourceLimit(kLimitReached);
    }
    if (!machineHasRoom(bytes)) {
        counted.fetch_sub(bytes, std::memory_order_relaxed);
        throw ResourceLimit(kMachineFull);
    }
}

void discharge(std::size_t bytes) noexcept { counted.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace memory_limit

}  // namespace dbms
