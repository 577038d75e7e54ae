#pragma once

#include <cstddef>
#include <functional>

namespace dbms {

// Runs task(0), ..., task(count - 1), each once, on up to threads threads
// (the caller's among them, so 0 and 1 mean the caller's alone), and returns
// when all have ended. The tasks run in no set order and must touch nothing
// that another task writes. When a task throws, no task starts after it, and
// once every thread has ended the first exception thrown is thrown again in
// the caller, whatever its type (std::bad_alloc, Interrupted, ...). A thread
// that cannot be started leaves its share to the others.
void runTasks(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

}  // namespace dbms
