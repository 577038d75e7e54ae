/*
 * Passes the held block on to a file descriptor or a collecting string, when room runs out, on
 * flush() and at destruction.
 */
#include "app/file/OutputSink.h"

#include "store/io/FileDescriptor.h"

namespace dbms {

OutputSink::OutputSink(int fd) : fd_(fd), block_(std::make_unique<char[]>(kBlock)), capacity_(kBlock) {}

OutputSink::~OutputSink() { flush(); }

void OutputSink::makeRoom(std::size_t count) {
    // Flushed first, because the larger block that may follow does not take over the held bytes.
    flush();
    if (count > capacity_) {
        block_ = std::make_unique<char[]>(count);
        capacity_ = count;
    }
}

const IoStatus& OutputSink::flush() {
    if (collected_ != nullptr) {
        collected_->append(block_.get(), used_);
    } else if (status_.ok() && used_ > 0) {
        status_ = writeAll(fd_, block_.get(), used_);
    }
    // Emptied even after a failed write, so that later text still finds room.
    used_ = 0;
    return status_;
}

}  // namespace dbms
