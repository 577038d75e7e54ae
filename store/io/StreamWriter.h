#pragma once

#include <cstddef>

#include "store/io/IoStatus.h"

namespace dbms {

// The Stream route: a FIFO, a device or a file of the kernel's file systems,
// written as the text comes and not synced.
class StreamWriter {
public:
    // Writes all count bytes to fd. A reader that has gone makes it fail
    // with EPIPE, never by SIGPIPE; a reader that stops reading keeps it
    // waiting until Ctrl-C.
    static IoStatus write(int fd, const char* data, std::size_t count);
};

}  // namespace dbms
