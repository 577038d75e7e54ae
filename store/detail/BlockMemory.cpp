#include "store/detail/BlockMemory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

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
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    // Advice, both: a kernel without either leaves the pages to be faulted in.
    if (huge) {
        ::madvise(block, bytes, MADV_HUGEPAGE);
        populate(static_cast<char*>(block), bytes);
    }
#endif
    return block;
}

void* remapPages(void* block, std::size_t oldBytes, std::size_t bytes) {
    void* moved = ::mremap(block, oldBytes, bytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    return moved;
}

void unmapPages(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }
#else
void* mapPages(std::size_t, Fill) { throw std::bad_alloc(); }
void* remapPages(void*, std::size_t, std::size_t) { throw std::bad_alloc(); }
void unmapPages(void*, std::size_t) noexcept {}
#endif

}  // namespace

void* allocate(std::size_t bytes, Fill fill) {
    // Counted before it is made, so that a block past the limit is never made.
    memory_limit::charge(bytes);
    try {
        if (mapped(bytes)) return mapPages(bytes, fill);
        return ::operator new(bytes);
    } catch (...) {
        memory_limit::discharge(bytes);
        throw;
    }
}

void* grow(void* block, std::size_t oldBytes, std::size_t keptBytes, std::size_t bytes) {
    if (block != nullptr && mapped(oldBytes)) {
        memory_limit::charge(bytes - oldBytes);
        try {
            return remapPages(block, oldBytes, bytes);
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
        unmapPages(block, bytes);
    } else {
        ::operator delete(block);
    }
}

}  // namespace dbms::block_memory
