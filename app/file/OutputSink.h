#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "store/io/BlockWrite.h"
#include "store/io/IoStatus.h"

namespace dbms {

// The program's standard output: text collected in a large block and written
// when the block is full and at flush(). The first write that fails is kept;
// nothing is written after it (BlockWrite).
class OutputSink {
public:
    explicit OutputSink(int fd = 1);
    // Collects the text in collected instead, for tests and the fuzz target.
    explicit OutputSink(std::string& collected) : OutputSink(-1) { collected_ = &collected; }
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void append(std::string_view text) {
        // An empty view may have no text at all (a null pointer), which memcpy must not be given.
        if (text.empty()) return;
        std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    void append(char c) {
        *room(1) = c;
        ++used_;
    }
    // Room for count more bytes at the end of what is held, to be written
    // directly and then counted with advance(count) or less.
    char* room(std::size_t count) {
        if (capacity_ - used_ < count) makeRoom(count);
        return block_.get() + used_;
    }
    void advance(std::size_t count) { used_ += count; }
    // Writes what is held; gives the first write that failed, if any (no
    // more is written after it).
    const IoStatus& flush();

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    void makeRoom(std::size_t count);

    std::string* collected_ = nullptr;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    BlockWrite writes_;
};

}  // namespace dbms
