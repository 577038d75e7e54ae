#pragma once

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t is POSIX's, declared here only

namespace dbms {

// Holds, for its lifetime, the signals that a user sends to end a run
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM) in the calling thread: one that comes
// meanwhile waits, and acts when the object goes as it would have acted on
// arrival (it ends the run, or at a terminal sets the Ctrl-C flag). For a
// write that a kill would leave half done. A program that runs other threads
// which do not hold them may still be ended by one of them meanwhile.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

}  // namespace dbms
