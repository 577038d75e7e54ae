#include "store/io/MachineMemory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>

#include "store/io/MemoryLimit.h"

namespace dbms {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A whole small file (of /proc or /sys) into buffer, NUL-ended; its length,
// or 0 when it cannot be read.
std::size_t readSmallFile(const char* path, char* buffer, std::size_t size) noexcept {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t used = 0;
    while (used + 1 < size) {
        const ssize_t got = ::read(fd, buffer + used, size - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    buffer[used] = '\0';
    return used;
}

// The number that starts text (after blanks), kUnknownMemory without one.
std::size_t leadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end != text.data() ? value : kUnknownMemory;
}

std::size_t fileNumber(const std::string& path) {
    char buffer[64];
    if (readSmallFile(path.c_str(), buffer, sizeof buffer) == 0) return kUnknownMemory;
    return leadingNumber(buffer);
}

std::size_t roomUnder(std::size_t limit, std::size_t used) {
    if (limit == kUnknownMemory) return kUnknownMemory;
    if (used == kUnknownMemory) return limit;
    return limit > used ? limit - used : 0;
}

// The room the process's cgroup leaves: the line of the memory controller in
// /proc/self/cgroup under v1 (also where v2 is mounted beside it, as
// unified/, without that controller), else the line "0::PATH" of v2. Inside a
// container the path may name a cgroup above the mounted one: then the mount
// itself is the process's.
std::size_t cgroupRoom() {
    char buffer[4096];
    if (readSmallFile("/proc/self/cgroup", buffer, sizeof buffer) == 0) return kUnknownMemory;
    std::string_view lines(buffer);
    // The memory controller's line under v1, else the one line of v2.
    std::string_view v1;
    std::string_view v2;
    bool hasV1 = false;
    bool hasV2 = false;
    while (!lines.empty()) {
        const std::size_t feed = lines.find('\n');
        const std::string_view line = lines.substr(0, feed);
        lines.remove_prefix(feed == std::string_view::npos ? lines.size() : feed + 1);
        // "ID:CONTROLLER,CONTROLLER:PATH", with no controller and ID 0 under v2.
        const std::size_t colon = line.find(':');
        const std::size_t second = line.find(':', colon + 1);
        if (colon == std::string_view::npos || second == std::string_view::npos) continue;
        std::string_view controllers = line.substr(colon + 1, second - colon - 1);
        if (line.starts_with("0::")) {
            v2 = line.substr(second + 1);
            hasV2 = true;
            continue;
        }
        while (!controllers.empty()) {
            const std::size_t comma = controllers.find(',');
            if (controllers.substr(0, comma) == "memory") {
                v1 = line.substr(second + 1);
                hasV1 = true;
            }
            controllers.remove_prefix(comma == std::string_view::npos ? controllers.size() : comma + 1);
        }
    }
    std::string base;
    std::string path;
    std::string limitFile;
    std::string usageFile;
    if (hasV1) {
        base = "/sys/fs/cgroup/memory";
        path = v1;
        limitFile = "/memory.limit_in_bytes";
        usageFile = "/memory.usage_in_bytes";
    } else if (hasV2) {
        // Under the hybrid layout v2 is mounted at unified/.
        base = ::access("/sys/fs/cgroup/cgroup.controllers", F_OK) == 0 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/unified";
        path = v2;
        limitFile = "/memory.max";
        usageFile = "/memory.current";
    }
    if (base.empty()) return kUnknownMemory;
    if (::access((base + path + limitFile).c_str(), R_OK) != 0) path.clear();
    // The least room along the cgroup and its ancestors.
    std::size_t room = kUnknownMemory;
    for (;;) {
        const std::string directory = base + path;
        room = std::min(room, roomUnder(fileNumber(directory + limitFile), fileNumber(directory + usageFile)));
        if (path.empty() || path == "/") break;
        path.erase(path.rfind('/'));
    }
    return room;
}

std::size_t rlimitBytes(int resource) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknownMemory;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// Fields of /proc/self/status in bytes (VmSize, VmData), kUnknownMemory when missing.
std::size_t statusBytes(std::string_view field) {
    char buffer[4096];
    if (readSmallFile("/proc/self/status", buffer, sizeof buffer) == 0) return kUnknownMemory;
    const std::string_view text(buffer);
    const std::size_t at = text.find(field);
    if (at == std::string_view::npos) return kUnknownMemory;
    const std::size_t kib = leadingNumber(text.substr(at + field.size()));
    return kib == kUnknownMemory ? kib : kib * 1024;
}

}  // namespace

std::size_t MachineMemory::room() const { return std::min({physical, cgroupRoom, addressRoom, dataRoom}); }

const char* MachineMemory::source() const {
    const std::size_t least = room();
    if (least == kUnknownMemory) return "nothing";
    if (least == addressRoom) return "RLIMIT_AS";
    if (least == dataRoom) return "RLIMIT_DATA";
    if (least == cgroupRoom) return "cgroup";
    return "physical memory";
}

MachineMemory readMachineMemory() {
    MachineMemory memory;
    const auto pages = ::sysconf(_SC_PHYS_PAGES);
    const auto pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        memory.physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    memory.cgroupRoom = cgroupRoom();
    memory.addressRoom = roomUnder(rlimitBytes(RLIMIT_AS), statusBytes("VmSize:"));
    memory.dataRoom = roomUnder(rlimitBytes(RLIMIT_DATA), statusBytes("VmData:"));
    return memory;
}

std::size_t processMemoryReserve(std::size_t room) { return std::max(16 * kMiB, room / 8); }

std::size_t machineReserveFor(std::size_t physical) {
    if (physical == kUnknownMemory) return 256 * kMiB;
    return std::clamp(physical / 3, 256 * kMiB, 8192 * kMiB);
}

std::size_t availableMachineMemory() noexcept {
    char buffer[4096];
    if (readSmallFile("/proc/meminfo", buffer, sizeof buffer) == 0) return kUnknownMemory;
    const char* field = std::strstr(buffer, "MemAvailable:");
    if (field == nullptr) return kUnknownMemory;
    field += std::strlen("MemAvailable:");
    while (*field == ' ' || *field == '\t') ++field;
    std::size_t kib = 0;
    const auto [end, error] = std::from_chars(field, buffer + std::strlen(buffer), kib);
    if (error != std::errc() || end == field) return kUnknownMemory;
    return kib * 1024;
}

void limitMemoryToMachine() {
    MachineMemory memory;
    try {
        memory = readMachineMemory();
    } catch (const std::bad_alloc&) {
        // Memory ran out before the run began (not even the cgroup's paths
        // could be held): no block more is let through.
        setMemoryLimit(0);
        return;
    }
    const std::size_t room = memory.room();
    const std::size_t reserve = processMemoryReserve(room);
    const std::size_t limit = room == kUnknownMemory ? kNoMemoryLimit : (room > reserve ? room - reserve : 0);
    setMemoryLimit(limit, machineReserveFor(memory.physical));
}

}  // namespace dbms
