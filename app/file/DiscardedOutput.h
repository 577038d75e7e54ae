#pragma once

#include <iostream>
#include <ostream>
#include <streambuf>

#include "store/io/TextSink.h"

namespace dbms {

// A stream that takes everything and keeps nothing, for the output of a
// replay that is not shown.
class DiscardedOutput {
public:
    DiscardedOutput() : stream_(&buffer_) {}
    std::ostream& stream() { return stream_; }

private:
    DiscardSink buffer_;
    std::ostream stream_;
};

// Sends what is written to std::cerr to target for its lifetime.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::ostream& target) : previous_(std::cerr.rdbuf(target.rdbuf())) {}
    ~StandardErrorCapture() { std::cerr.rdbuf(previous_); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
    std::streambuf* previous_;
};

}  // namespace dbms
