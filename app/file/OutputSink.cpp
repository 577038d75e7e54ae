#include "app/file/OutputSink.h"

#include <cerrno>

#include "store/io/FileDescriptor.h"

namespace dbms {

OutputSink::OutputSink(int fd) : fd_(fd), block_(std::make_unique<char[]>(kBlock)), capacity_(kBlock) {}

OutputSink::~OutputSink() { flush(); }

void OutputSink::makeRoom(std::size_t count) {
    flush();
    if (count > capacity_) {
        block_ = std::make_unique<char[]>(count);
        capacity_ = count;
    }
}

bool OutputSink::flush() {
    if (collected_ != nullptr) {
        collected_->append(block_.get(), used_);
    } else if (error_ == 0 && used_ > 0 && !writeAll(fd_, block_.get(), used_)) {
        error_ = errno;
    }
    used_ = 0;
    return error_ == 0;
}

}  // namespace dbms
