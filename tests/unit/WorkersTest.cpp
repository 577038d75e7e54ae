// The tasks of an operation shared among threads: each runs once, and what
// one throws reaches the caller once every thread has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "store/detail/Workers.h"
#include "store/io/Interrupt.h"

namespace dbms {
namespace {

TEST(Workers, EveryTaskRunsOnceWhateverTheThreads) {
    for (std::size_t threads : {0, 1, 2, 5, 64}) {
        for (std::size_t count : {0, 1, 3, 100}) {
            std::vector<std::atomic<int>> runs(count);
            runTasks(count, threads, [&](std::size_t task) { ++runs[task]; });
            for (std::size_t task = 0; task < count; ++task) {
                EXPECT_EQ(runs[task].load(), 1) << threads << " threads, task " << task << " of " << count;
            }
        }
    }
}

// Running out of memory in a task is running out of memory in the caller,
// and a cancellation is a cancellation: the exception keeps its type. The
// caller sees it only after the other tasks have stopped touching anything.
TEST(Workers, WhatATaskThrowsIsThrownInTheCallerAfterEveryThreadEnded) {
    for (std::size_t threads : {1, 4}) {
        std::atomic<int> running{0};
        std::atomic<int> started{0};
        auto task = [&](std::size_t i, auto fail) {
            ++running;
            ++started;
            if (i == 5) fail();
            --running;
        };
        EXPECT_THROW(runTasks(40, threads, [&](std::size_t i) { task(i, [&] { --running, throw std::bad_alloc(); }); }),
                     std::bad_alloc);
        EXPECT_EQ(running.load(), 0);
        // On one thread the order is known: no task starts after the one that failed.
        if (threads == 1) {
            EXPECT_EQ(started.load(), 6);
        }
        EXPECT_THROW(runTasks(40, threads, [&](std::size_t i) { task(i, [&] { --running, throwInterrupted(); }); }),
                     Interrupted);
        EXPECT_EQ(running.load(), 0);
        EXPECT_THROW(runTasks(8, threads,
                              [&](std::size_t i) {
                                  if (i % 2 == 1) throw std::runtime_error("odd");
                              }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace dbms
