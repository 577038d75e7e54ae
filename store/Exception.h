#pragma once

#include <exception>

namespace dbms {

// The base of the exceptions that unwind a statement or the run to the code
// that handles them: RunEnd (parser/RunEnd.h), Interrupted
// (store/io/Interrupt.h), StoppedBeforeLine (parser/detail/LineGuard.h) and
// StatementIncomplete (parser/detail/TokenList.h). Each is caught by its own type
// where it is handled; being a std::exception, each is also caught where
// nothing may pass (a callback from C code), as running out of memory
// (std::bad_alloc, ResourceLimit) and a bad index (std::out_of_range) are.
class Exception : public std::exception {
public:
    const char* what() const noexcept override { return what_; }

protected:
    // what names the kind of exception; a literal, so that making one never
    // allocates.
    explicit Exception(const char* what) noexcept : what_(what) {}

private:
    const char* what_;
};

}  // namespace dbms
