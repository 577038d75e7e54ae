#include "store/detail/BlockMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "store/detail/KeptBlocks.h"
#include "store/io/MemoryLimit.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

namespace dbms::block_memory {
namespace {

// Under AddressSanitizer every block comes from operator new, so that the
// sanitizer guards the large blocks too: it puts no red zones around pages
// mapped here.
#if defined(__SANITIZE_ADDRESS__)
#define DBMS_BLOCKS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBMS_BLOCKS_SANITIZED 1
#endif
#endif

#if defined(__linux__) && defined(MREMAP_MAYMOVE) && !defined(DBMS_BLOCKS_SANITIZED)
constexpr bool kMapped = true;
#else
constexpr bool kMapped = false;
#endif

bool mapped(std::size_t bytes) { return kMapped && bytes >= kMappedBlockBytes; }

#if defined(__linux__) && defined(MREMAP_MAYMOVE)
// A block this large that is about to be written in full is worth huge
// pages where the kernel gives them on request: a fault and an entry per 2 MiB
// rather than per 4 KiB, which is most of what supplying the pages costs.
constexpr std::size_t kHugeBlockBytes = std::size_t{8} << 20;

#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// Supplies the pages of a block of bytes, in shares of whole huge pages on
// up to kPopulateThreads processors that the process may run on when the
// block is at least kParallelPopulateBytes: on a virtual machine that hands
// freed memory back to its host, a page touched again waits for the host to
// back it, and several threads wait for several pages at once (a product's
// 1.1 GB after a pause: some 1.2-2.3 s on one thread, 0.13-0.64 s on four;
// docs/performance.md). Advice only: a thread that cannot be started leaves
// its share to the caller's thread.
constexpr std::size_t kParallelPopulateBytes = std::size_t{64} << 20;
constexpr std::size_t kPopulateThreads = 4;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t processorsAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
}

void populate(char* block, std::size_t bytes) {
    const std::size_t threads = bytes < kParallelPopulateBytes ? 1 : std::min(kPopulateThreads, processorsAllowed());
    if (threads <= 1) {
        ::madvise(block, bytes, MADV_POPULATE_WRITE);
        return;
    }
    const std::size_t share = bytes / threads / kHugePage * kHugePage;
    std::vector<std::thread> helpers;
    std::size_t from = 0;
    try {
        helpers.reserve(threads - 1);
        for (std::size_t t = 0; t + 1 < threads; ++t, from += share) {
            helpers.emplace_back([block, from, share] { ::madvise(block + from, share, MADV_POPULATE_WRITE); });
        }
    } catch (...) {
        // No memory or no thread to be had: the caller's thread does the rest.
    }
    ::madvise(block + from, bytes - from, MADV_POPULATE_WRITE);
    for (std::thread& helper : helpers) helper.join();
}
#endif

// Gets the pages of a block that is about to be written in full ready, where
// the kernel takes the advice: huge pages for a large block.
void supplyPages(void* block, std::size_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    // Advice, both: a kernel without either leaves the pages to be faulted in.
    if (bytes >= kHugeBlockBytes) ::madvise(block, bytes, MADV_HUGEPAGE);
    populate(static_cast<char*>(block), bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void* mapPages(std::size_t bytes, Fill fill) {
    // Pages that are all about to be written are supplied at once; that is
    // only advice, and a mapping the kernel cannot fill is still usable.
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    const bool huge = fill == Fill::Whole && bytes >= kHugeBlockBytes;
#else
    const bool huge = false;
#endif
#ifdef MAP_POPULATE
    if (fill == Fill::Whole && !huge) flags |= MAP_POPULATE;
#else
    (void)fill;
#endif
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    if (huge) supplyPages(block, bytes);
    return block;
}

// The block made bytes long, null where it cannot be.
void* resizePages(void* block, std::size_t oldBytes, std::size_t bytes) noexcept {
    void* moved = ::mremap(block, oldBytes, bytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void unmapPages(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }
#else
void supplyPages(void*, std::size_t) {}
void* mapPages(std::size_t, Fill) { throw std::bad_alloc(); }
void* resizePages(void*, std::size_t, std::size_t) noexcept { return nullptr; }
void unmapPages(void*, std::size_t) noexcept {}
#endif

void* remapPages(void* block, std::size_t oldBytes, std::size_t bytes) {
    void* moved = resizePages(block, oldBytes, bytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
}

// The blocks that statements gave back, kept for the next to reuse. Beside
// what the memory limit counts, they take at most what it has room for, so
// the process never holds more than the limit and a block refused past it is
// refused as ever; at most kKeptBytesBound in all, and all given back to the
// kernel when a block cannot be counted or mapped. Their pages stay backed
// while they are kept: a product that follows another, even after a pause,
// writes into pages that need no fault (docs/performance.md).
constexpr std::size_t kKeptBytesBound = std::size_t{2} << 30;
std::mutex keptLock;
KeptBlocks kept;
// kept.bytes(), read without the lock to skip it when nothing is kept.
std::atomic<std::size_t> keptTotal{0};

std::size_t keptBound() {
    const std::size_t limit = memoryLimit();
    if (limit == kNoMemoryLimit) return kKeptBytesBound;
    const std::size_t counted = memoryCounted();
    return std::min(kKeptBytesBound, limit > counted ? limit - counted : 0);
}

// Under keptLock: unmaps the oldest kept blocks until they take at most bound
// bytes, and until there is room for one more block when room is asked.
void dropKeptTo(std::size_t bound, bool room) noexcept {
    while (kept.bytes() > bound || (room && kept.full())) {
        const KeptBlocks::Block oldest = kept.dropOldest();
        unmapPages(oldest.address, oldest.bytes);
    }
    keptTotal.store(kept.bytes(), std::memory_order_relaxed);
}

// After more was counted: what is kept stays within the room left.
void keepWithinLimit() noexcept {
    if (keptTotal.load(std::memory_order_relaxed) == 0) return;
    const std::lock_guard<std::mutex> lock(keptLock);
    dropKeptTo(keptBound(), false);
}

// Counts bytes more; when they cannot be counted (the limit, the machine's
// reserve), gives back what is kept and tries once more.
void charge(std::size_t bytes) {
    try {
        memory_limit::charge(bytes);
    } catch (const std::bad_alloc&) {
        if (giveBackKept() == 0) throw;
        memory_limit::charge(bytes);
    }
    keepWithinLimit();
}

// Runs make; when it throws std::bad_alloc, gives back what is kept and runs
// it once more.
template <typename Make>
void* madeOrRetried(Make make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        if (giveBackKept() == 0) throw;
    }
    return make();
}

// A kept block made bytes long, ready as fill asks; null when none is near
// that size.
void* reuseKept(std::size_t bytes, Fill fill) noexcept {
    if (keptTotal.load(std::memory_order_relaxed) == 0) return nullptr;
    KeptBlocks::Block taken;
    {
        const std::lock_guard<std::mutex> lock(keptLock);
        taken = kept.take(bytes);
        keptTotal.store(kept.bytes(), std::memory_order_relaxed);
    }
    if (taken.address == nullptr) return nullptr;
    void* block = taken.address;
    if (taken.bytes != bytes) {
        // Shrinking gives back the tail; growing adds fresh pages after the kept ones.
        block = resizePages(taken.address, taken.bytes, bytes);
        if (block == nullptr) {
            unmapPages(taken.address, taken.bytes);
            return nullptr;
        }
    }
    if (fill == Fill::Whole) supplyPages(block, bytes);
    return block;
}

void* mapBlock(std::size_t bytes, Fill fill) {
    if (void* block = reuseKept(bytes, fill)) return block;
    return madeOrRetried([&] { return mapPages(bytes, fill); });
}

// Keeps a mapped block that is given back, where the bound has room for it.
bool keepBlock(void* block, std::size_t bytes) noexcept {
    const std::lock_guard<std::mutex> lock(keptLock);
    const std::size_t bound = keptBound();
    if (bytes > bound) return false;
    dropKeptTo(bound - bytes, true);
    kept.keep(KeptBlocks::Block{block, bytes});
    keptTotal.store(kept.bytes(), std::memory_order_relaxed);
    return true;
}

}  // namespace

void* allocate(std::size_t bytes, Fill fill) {
    // Counted before it is made, so that a block past the limit is never made.
    charge(bytes);
    try {
        if (mapped(bytes)) return mapBlock(bytes, fill);
        return madeOrRetried([&] { return ::operator new(bytes); });
    } catch (...) {
        memory_limit::discharge(bytes);
        throw;
    }
}

void* grow(void* block, std::size_t oldBytes, std::size_t keptBytes, std::size_t bytes) {
    if (block != nullptr && mapped(oldBytes)) {
        charge(bytes - oldBytes);
        try {
            return madeOrRetried([&] { return remapPages(block, oldBytes, bytes); });
        } catch (...) {
            memory_limit::discharge(bytes - oldBytes);
            throw;
        }
    }
    void* grown = allocate(bytes, Fill::AsUsed);
    if (block != nullptr && keptBytes != 0) std::memcpy(grown, block, keptBytes);
    release(block, oldBytes);
    return grown;
}

void release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    memory_limit::discharge(bytes);
    if (mapped(bytes)) {
        if (!keepBlock(block, bytes)) unmapPages(block, bytes);
    } else {
        ::operator delete(block);
    }
}

std::size_t giveBackKept() noexcept {
    if (keptTotal.load(std::memory_order_relaxed) == 0) return 0;
    const std::lock_guard<std::mutex> lock(keptLock);
    const std::size_t given = kept.bytes();
    dropKeptTo(0, false);
    return given;
}

std::size_t keptBytes() noexcept { return keptTotal.load(std::memory_order_relaxed); }

}  // namespace dbms::block_memory
