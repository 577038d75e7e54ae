#pragma once

#include <cstddef>
#include <string>

namespace dbms {

constexpr std::size_t kUnknownMemory = static_cast<std::size_t>(-1);

// What the process may really use, as the machine says at the moment of the
// call; kUnknownMemory where a source sets no limit or cannot be read.
struct MachineMemory {
    std::size_t physical = kUnknownMemory;
    // The cgroup's limit (memory.max, or memory.limit_in_bytes under v1, the
    // least along its ancestors) less what the cgroup uses now.
    std::size_t cgroupRoom = kUnknownMemory;
    // RLIMIT_AS less the address space mapped now, RLIMIT_DATA less the data now.
    std::size_t addressRoom = kUnknownMemory;
    std::size_t dataRoom = kUnknownMemory;
    // The least of the four, and which it is ("physical memory", "cgroup",
    // "RLIMIT_AS", "RLIMIT_DATA").
    std::size_t room() const;
    const char* source() const;
};

MachineMemory readMachineMemory();

// Kept out of the memory limit for what is not counted: the code, the stacks
// of the worker threads, the allocator's own arenas, the small objects of
// every relation and statement: an eighth of the room, at least 16 MiB.
std::size_t processMemoryReserve(std::size_t room);
// The machine's available memory that a run leaves to the others and to the
// kernel's page cache: a third of physical memory, between 256 MiB and 8 GiB.
std::size_t machineReserveFor(std::size_t physical);

// MemAvailable of /proc/meminfo in bytes, kUnknownMemory where it cannot be
// read. Allocates nothing (it runs as a block is counted).
std::size_t availableMachineMemory() noexcept;

// Sets the memory limit (store/io/MemoryLimit.h) to the room the process has
// now less processMemoryReserve, and the machine's reserve to
// machineReserveFor(physical memory). The dbms program calls it at start.
void limitMemoryToMachine();

}  // namespace dbms
