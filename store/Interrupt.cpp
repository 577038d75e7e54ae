#include "store/Interrupt.h"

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
    // Reads and writes carry on where the signal found them; the flag is polled.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void clearInterrupt() { interruptRequested = 0; }

}  // namespace dbms
