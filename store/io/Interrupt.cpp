#include "store/io/Interrupt.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX's, declared here only

namespace dbms {

std::atomic<int> interruptRequested{0};

void throwInterrupted() {
    interruptRequested = 0;
    throw Interrupted();
}

namespace {

void onInterrupt(int) { interruptRequested = 1; }

}  // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that waits (a read of the terminal, the open of
    // a FIFO that no one writes or reads) is broken off with EINTR, and its
    // caller tests the flag. Every other loop polls it.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

void clearInterrupt() { interruptRequested = 0; }

}  // namespace dbms
