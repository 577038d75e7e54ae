#pragma once

// An operator new that fails from the n-th allocation on, and keeps failing:
// memory exhausted and kept so. Included by one source of a program, which
// it gives the replacement of the global operator new and delete. Armed for
// the calling thread alone (failsHere) or for every thread of the process
// (failsEverywhere, for a child process that runs nothing else); disarmed,
// it allocates as malloc does.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace dbms::fuzz {

namespace failing_detail {
inline std::atomic<long> allocationsLeft{0};
inline std::atomic<bool> everywhere{false};
inline std::atomic<bool> failed{false};
inline thread_local bool here = false;

inline bool failsNow() {
    if (!here && !everywhere.load(std::memory_order_relaxed)) return false;
    if (allocationsLeft.fetch_sub(1, std::memory_order_relaxed) > 0) return false;
    failed.store(true, std::memory_order_relaxed);
    return true;
}
}  // namespace failing_detail

// Allocations from the (allowed + 1)-th on fail, in this thread.
inline void failsHere(long allowed) {
    failing_detail::failed = false;
    failing_detail::allocationsLeft = allowed;
    failing_detail::here = true;
}
// The same in every thread.
inline void failsEverywhere(long allowed) {
    failsHere(allowed);
    failing_detail::everywhere = true;
}
inline void allocatesAgain() {
    failing_detail::here = false;
    failing_detail::everywhere = false;
}
// Whether an allocation failed since it was armed.
inline bool allocationFailed() { return failing_detail::failed.load(); }

}  // namespace dbms::fuzz

// The replacements pair malloc with free, which GCC cannot see through the
// inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (dbms::fuzz::failing_detail::failsNow()) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (dbms::fuzz::failing_detail::failsNow()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
