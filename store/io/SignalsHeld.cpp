/*
 * Blocks the signals in the thread's mask, then restores the saved mask, so one blocked beforehand
 * stays blocked.
 */
#include "store/io/SignalsHeld.h"

#include <initializer_list>

namespace dbms {

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace dbms
