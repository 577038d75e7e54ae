#pragma once

#include <sys/types.h>

namespace dbms {

// Makes sure that the open regular file fd can grow from size from to size
// to without running out of room: allocates the blocks past the end where the
// file system can (they stay beyond the end until written), else checks the
// free space with a margin for the blocks that map the new ones. Returns 0,
// or the errno of the failure that writing the text would meet (ENOSPC,
// EDQUOT, EFBIG). The file's size and contents are not changed.
int secureRoom(int fd, off_t from, off_t to);

// 0, or EFBIG where the process's file-size limit (ulimit -f) does not let a
// regular file reach size bytes; a write past it would also raise SIGXFSZ,
// which ends a process that does not ignore it.
int sizeLimitError(off_t size);

}  // namespace dbms
