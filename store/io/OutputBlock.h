#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

#include "store/io/Bytes.h"
#include "store/io/IoStatus.h"

namespace dbms {

// Text collected in one block and written to a descriptor when the block is
// full and at flush(): the one block-buffered output, under standard output
// (store/io/Output.cpp) and under dbms-file's output. The first write that
// fails is kept, with the name the output goes by, and every block after it
// is dropped, so that output that goes on to a full disk costs nothing more
// than the first attempt. It is a stream buffer, so that a std::ostream can
// write through it, and takes text directly too (append, room).
//
// Given room of the caller's own, it allocates nothing but in room(): the
// message that memory has run out is written through standard output's.
class OutputBlock : public std::streambuf {
public:
    static constexpr std::size_t kDefaultBlock = std::size_t{1} << 20;

    // Writes to fd in blocks of the caller's room, which must outlive it.
    // beforeWrite, when given, is called before each block is written.
    OutputBlock(int fd, std::string_view name, std::span<char> room, void (*beforeWrite)() = nullptr);
    // Writes to fd in blocks of size bytes of its own; a failure names no path when name is empty.
    explicit OutputBlock(int fd, std::string_view name = {}, std::size_t size = kDefaultBlock);
    // Collects what would be written in collected instead, for tests and the fuzz targets.
    explicit OutputBlock(std::string& collected);
    // Writes what it still holds.
    ~OutputBlock() override;
    OutputBlock(const OutputBlock&) = delete;
    OutputBlock& operator=(const OutputBlock&) = delete;
    OutputBlock(OutputBlock&&) = delete;
    OutputBlock& operator=(OutputBlock&&) = delete;

    // Copies count bytes into the block when they fit; false, and nothing copied, when they do not.
    bool tryPut(const char* data, std::size_t count) {
        if (static_cast<std::size_t>(epptr() - pptr()) < count) return false;
        copyBytes(pptr(), data, count);
        pbump(static_cast<int>(count));  // the put area is never longer than an int counts
        return true;
    }
    void append(std::string_view text) {
        if (!tryPut(text.data(), text.size())) putSlowly(text.data(), text.size());
    }
    void append(char c) {
        if (pptr() == epptr()) writeHeld();
        *pptr() = c;
        pbump(1);
    }
    // Room for count more bytes at the end of what is held, to be written
    // directly and then counted with advance(count) or less. Room larger
    // than the block is the one thing here that allocates.
    char* room(std::size_t count) {
        if (static_cast<std::size_t>(end_ - pptr()) < count) makeRoom(count);
        return pptr();
    }
    void advance(std::size_t count) { putAreaFrom(pptr() + count); }

    // Writes what is held. Gives ok while every write has succeeded, else
    // the first failure (its errno, IoOperation::Write, and the name when one
    // was given), after which nothing more is written.
    const IoStatus& flush();
    const IoStatus& status() const { return status_; }

    // True when the last byte given (written or still held) is a line end,
    // or when nothing has been given yet.
    bool atLineStart() const { return pptr() > start_ ? pptr()[-1] == '\n' : lastWasLineEnd_; }
    // Writes what is held, and takes the next byte given to begin a line.
    void noteLineStart();

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    // Writes what is held and empties the block.
    void writeHeld();
    // Text that does not fit what is left of the block: the block is written
    // first, and text as large as the block is written as it is, uncopied.
    void putSlowly(const char* data, std::size_t count);
    void makeRoom(std::size_t count);
    void write(const char* data, std::size_t count);
    std::size_t blockSize() const { return static_cast<std::size_t>(end_ - start_); }
    // Makes the block the size bytes at begin, empty.
    void useRoom(char* begin, std::size_t size) {
        start_ = begin;
        end_ = begin + size;
        putAreaFrom(begin);
    }
    // The stream buffer's put area from at on, as far as the block and an int
    // (what pbump counts in) reach: what is held runs from start_ to pptr().
    void putAreaFrom(char* at) { setp(at, at + std::min<std::size_t>(static_cast<std::size_t>(end_ - at), INT_MAX)); }

    int fd_ = -1;
    std::string_view name_;
    std::string* collected_ = nullptr;
    void (*beforeWrite_)() = nullptr;
    std::unique_ptr<char[]> owned_;
    // The block, which a put area of more than INT_MAX bytes only begins.
    char* start_ = nullptr;
    char* end_ = nullptr;
    IoStatus status_;
    bool lastWasLineEnd_ = true;
};

}  // namespace dbms
