#pragma once

#include <string>
#include <string_view>

namespace dbms {

// The program's standard output: text collected in a large block and written
// when the block is full and at flush(). The first write that fails is kept;
// nothing is written after it.
class OutputSink {
public:
    explicit OutputSink(int fd = 1);
    // Collects the text in collected instead, for tests and the fuzz target.
    explicit OutputSink(std::string& collected) : OutputSink(-1) { collected_ = &collected; }
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void append(std::string_view text) {
        text_.append(text);
        if (text_.size() >= kBlock) flush();
    }
    void append(char c) {
        text_ += c;
        if (text_.size() >= kBlock) flush();
    }
    // Writes what is held; false once a write has failed (error() gives its errno).
    bool flush();
    int error() const { return error_; }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    int fd_;
    std::string* collected_ = nullptr;
    std::string text_;
    int error_ = 0;
};

}  // namespace dbms
