#pragma once

#include "store/Exception.h"

namespace dbms {

// Thrown by a statement that ends the run (EXIT, an invalid statement, a
// rejected INSERT) while a RunEndCatcher exists. The program entry catches it
// and ends with its status, so everything written before reaches standard
// output; tests and tools can catch it and carry on.
class RunEnd : public Exception {
public:
    explicit RunEnd(int status) : Exception("the run ends"), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Declares, for its lifetime, that the caller catches RunEnd. While none
// exists, as in a program that links the libraries and calls parse() without
// knowing about RunEnd, a statement that ends the run ends the process the
// way the dbms program does: it writes what standard output holds and exits
// with the statement's status. Catchers nest; their count is process-wide.
class RunEndCatcher {
public:
    RunEndCatcher();
    ~RunEndCatcher();
    RunEndCatcher(const RunEndCatcher&) = delete;
    RunEndCatcher& operator=(const RunEndCatcher&) = delete;
};

class DBEngine;

// The status a run of engine ends with, once standard output is flushed:
// status, or 2 when standard output cannot be written (as finishOutput says)
// or when status is 0 and a SAVE of the run failed or a statement was refused
// for lack of memory, so that a script can tell that its work was not done
// or not saved.
int finishRun(int status, const DBEngine& engine);

// Ends the run with status: throws RunEnd while a RunEndCatcher exists,
// with the status the run ends with (2 for an EXIT after a failed SAVE, as
// finishRun says, standard output aside); otherwise ends the process with
// finishRun(status, engine).
[[noreturn]] void endRun(int status, const DBEngine& engine);
// The same for a statement that ends the run with status 1, which no failed
// SAVE changes: the process ends with finishOutput(status).
[[noreturn]] void endRun(int status);

}  // namespace dbms
