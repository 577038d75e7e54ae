/*
 * Empties the sink's block into the collected string or the file descriptor, and replaces the
 * block when one request exceeds it.
 */
#include "app/file/OutputSink.h"

namespace dbms {

OutputSink::OutputSink(int fd) : block_(std::make_unique<char[]>(kBlock)), capacity_(kBlock), writes_(fd, {}) {}

OutputSink::~OutputSink() { flush(); }

void OutputSink::makeRoom(std::size_t count) {
    // Flushing first leaves nothing held, so the block can be replaced without copying.
    flush();
    if (count > capacity_) {
        block_ = std::make_unique<char[]>(count);
        capacity_ = count;
    }
}

const IoStatus& OutputSink::flush() {
    if (collected_ != nullptr) {
        collected_->append(block_.get(), used_);
    } else {
        writes_.write(block_.get(), used_);
    }
    used_ = 0;
    return writes_.status();
}

}  // namespace dbms
