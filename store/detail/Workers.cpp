/*
 * Hands out task indices from one shared counter, so a thread that finishes early takes more of
 * them, while the caller works beside its helpers and then joins them.
 */
#include "store/detail/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dbms {

void runTasks(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
    // With 3 tasks and 8 threads this gives 3: two helpers and the caller.
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&]() noexcept {
        while (!failed.load(std::memory_order_relaxed)) {
            // Being atomic, the addition gives no index to two threads, even relaxed; what tasks
            // write reaches the caller through join.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(errorLock);
                if (!error) error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        while (helpers.size() < threads - 1) helpers.emplace_back(work);
    } catch (...) {
        // No memory or no thread to be had: the threads started do the work.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    // Read without errorLock, as every helper has been joined by now.
    if (error) std::rethrow_exception(error);
}

}  // namespace dbms
