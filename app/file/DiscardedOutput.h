#pragma once

#include <iostream>
#include <ostream>
#include <streambuf>

namespace dbms {

// A stream that takes everything and keeps nothing, for the output of a
// replay that is not shown.
class DiscardedOutput {
public:
    DiscardedOutput() : stream_(&buffer_) {}
    std::ostream& stream() { return stream_; }

private:
    class Buffer : public std::streambuf {
    protected:
        int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
        std::streamsize xsputn(const char* /*data*/, std::streamsize count) override { return count; }
    };
    Buffer buffer_;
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
