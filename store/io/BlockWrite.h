#pragma once

#include <cstddef>
#include <string_view>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"

namespace dbms {

// The writes of a block-buffered output to one descriptor: the first write
// that fails is kept, with the name the output goes by, and every block
// after it is dropped, so that output that goes on to a full disk costs
// nothing more than the first attempt. Under standard output
// (store/io/Output.cpp) and dbms-file's output (app/file/OutputSink).
class BlockWrite {
public:
    BlockWrite(int fd, std::string_view name) : fd_(fd), name_(name) {}

    const IoStatus& write(const char* data, std::size_t count) {
        if (count == 0 || !status_.ok()) return status_;
        status_ = writeAll(fd_, data, count);
        if (!status_.ok() && !name_.empty()) status_.path = name_;
        return status_;
    }
    const IoStatus& status() const { return status_; }

private:
    int fd_;
    std::string_view name_;
    IoStatus status_;
};

}  // namespace dbms
