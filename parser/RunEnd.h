#pragma once

namespace dbms {

// Thrown by a statement that ends the run (EXIT, an invalid statement, a
// rejected INSERT) while a RunEndCatcher exists. The program entry catches it
// and ends with its status, so everything written before reaches standard
// output; tests and tools can catch it and carry on.
class RunEnd {
public:
    explicit RunEnd(int status) : status_(status) {}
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

// Ends the run with status: throws RunEnd(status) while a RunEndCatcher
// exists; otherwise flushes standard output and ends the process with status
// (2 when standard output cannot be written, as finishOutput says).
[[noreturn]] void endRun(int status);

}  // namespace dbms
