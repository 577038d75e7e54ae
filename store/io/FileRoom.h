#pragma once

#include <sys/types.h>

#include "store/io/IoStatus.h"

namespace dbms {

// Makes sure that the open regular file fd can grow from size from to size
// to without running out of room: allocates the blocks past the end where the
// file system can (they stay beyond the end until written), else checks the
// free space with a margin for the blocks that map the new ones. Fails with
// the errno that writing the text would meet (ENOSPC, EDQUOT, EFBIG;
// IoOperation::Write). The file's size and contents are not changed.
IoStatus secureRoom(int fd, off_t from, off_t to);

// Fails with EFBIG (IoOperation::Write) where the process's file-size limit
// (ulimit -f) does not let a regular file reach size bytes; a write past it
// would also raise SIGXFSZ, which ends a process that does not ignore it.
IoStatus checkSizeLimit(off_t size);

}  // namespace dbms
