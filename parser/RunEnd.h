#pragma once

namespace dbms {

// Thrown by a statement that ends the run (EXIT, an invalid statement, a
// rejected INSERT). The program entry catches it and ends with its status,
// so everything written before reaches standard output; tests and tools can
// catch it and carry on.
class RunEnd {
public:
    explicit RunEnd(int status) : status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace dbms
