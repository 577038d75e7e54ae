#pragma once

#include <new>

namespace dbms {

// A statement that would pass one of the program's own limits: the memory
// budget of a run, a relation of more than 2^31 - 1 tuples, a column of more
// than 4 GiB of text. It is a std::bad_alloc, so every place that recovers
// from memory running out recovers from it alike; a reader that must tell a
// limit from real exhaustion catches this type first.
class ResourceLimit : public std::bad_alloc {
public:
    explicit ResourceLimit(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}  // namespace dbms
