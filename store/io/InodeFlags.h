#pragma once

#include "store/io/IoStatus.h"

namespace dbms {

// The inode flags of an open file that chattr sets (FS_IOC_GETFLAGS: +S, +d,
// +A, +j, +C and the like), for a file that replaces it to keep them.
class InodeFlags {
public:
    // Reads them from fd; a file system without such flags has none.
    IoStatus readFrom(int fd);
    // Gives fd these flags. Fails (IoOperation::Attributes) when they cannot
    // be set, or do not hold after.
    IoStatus giveTo(int fd) const;

private:
    int flags_ = 0;
    bool known_ = false;
};

}  // namespace dbms
