#include "app/file/OutputSink.h"

#include <cerrno>

#include "store/io/FileDescriptor.h"

namespace dbms {

OutputSink::OutputSink(int fd) : fd_(fd) { text_.reserve(kBlock + kBlock / 4); }

OutputSink::~OutputSink() { flush(); }

bool OutputSink::flush() {
    if (collected_ != nullptr) {
        collected_->append(text_);
        text_.clear();
        return true;
    }
    if (error_ == 0 && !text_.empty() && !writeAll(fd_, text_.data(), text_.size())) error_ = errno;
    text_.clear();
    return error_ == 0;
}

}  // namespace dbms
