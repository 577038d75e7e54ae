/*
 * Gathers text in a memory block and passes it on in large pieces, to a file descriptor or a
 * caller's string. Stream calls and direct appends share the one block, and the paths that empty
 * it go through writeHeld() to write(), which keeps the first failure in status_.
 */
#include "store/io/OutputBlock.h"

#include "store/io/FileDescriptor.h"

namespace dbms {
namespace {

// The block of an output that collects its text: the size only sets how
// often the text is appended.
constexpr std::size_t kCollectedBlock = std::size_t{1} << 16;

}  // namespace

OutputBlock::OutputBlock(int fd, std::string_view name, std::span<char> room, void (*beforeWrite)())
    : fd_(fd), name_(name), beforeWrite_(beforeWrite) {
    useRoom(room.data(), room.size());
}

OutputBlock::OutputBlock(int fd, std::string_view name, std::size_t size)
    : fd_(fd), name_(name), owned_(std::make_unique<char[]>(size)) {
    useRoom(owned_.get(), size);
}

// The string must outlive this object, whose destructor appends what is still held.
OutputBlock::OutputBlock(std::string& collected) : OutputBlock(-1, {}, kCollectedBlock) { collected_ = &collected; }

OutputBlock::~OutputBlock() { writeHeld(); }

const IoStatus& OutputBlock::flush() {
    writeHeld();
    return status_;
}

void OutputBlock::noteLineStart() {
    writeHeld();
    // Set after writeHeld(), which would overwrite it from the last byte held.
    lastWasLineEnd_ = true;
}

OutputBlock::int_type OutputBlock::overflow(int_type ch) {
    writeHeld();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    // Never eof, even after a failed write: the failure shows in flush() and sync().
    return traits_type::not_eof(ch);
}

std::streamsize OutputBlock::xsputn(const char* data, std::streamsize count) {
    append({data, static_cast<std::size_t>(count)});
    return count;
}

int OutputBlock::sync() { return flush().ok() ? 0 : -1; }

void OutputBlock::writeHeld() {
    write(start_, static_cast<std::size_t>(pptr() - start_));
    useRoom(start_, blockSize());
}

void OutputBlock::putSlowly(const char* data, std::size_t count) {
    writeHeld();
    // Held text went first, to keep the order. With a block of 65536 bytes, 65535 are copied into
    // it and 65536 go straight out.
    if (count >= blockSize()) {
        write(data, count);
        return;
    }
    copyBytes(pptr(), data, count);
    advance(count);
}

void OutputBlock::makeRoom(std::size_t count) {
    writeHeld();
    if (count <= blockSize()) return;
    // Frees any block owned before, so its text must already be written.
    owned_ = std::make_unique<char[]>(count);
    useRoom(owned_.get(), count);
}

void OutputBlock::write(const char* data, std::size_t count) {
    if (count == 0) return;
    if (beforeWrite_ != nullptr) beforeWrite_();
    lastWasLineEnd_ = data[count - 1] == '\n';
    if (collected_ != nullptr) {
        collected_->append(data, count);
        return;
    }
    // After a failure later text is dropped, so status_ keeps the first error.
    if (!status_.ok()) return;
    status_ = writeAll(fd_, data, count);
    if (!status_.ok() && !name_.empty()) status_.path = name_;
}

}  // namespace dbms
