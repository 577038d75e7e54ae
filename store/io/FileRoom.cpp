#include "store/io/FileRoom.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace dbms {

IoStatus secureRoom(int fd, off_t from, off_t to) {
    if (to <= from) return {};
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) return {};
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return IoStatus::failure(errno, IoOperation::Write);
    // No fallocate here (ext2, NFSv3, most FUSE file systems): count the blocks.
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0 || space.f_frsize == 0) return {};
    const auto block = static_cast<std::uint64_t>(space.f_frsize);
    const std::uint64_t blocks =
        (static_cast<std::uint64_t>(to) + block - 1) / block - (static_cast<std::uint64_t>(from) + block - 1) / block;
    // Each block of a block map maps a few hundred data blocks; the rest is a margin.
    const std::uint64_t needed = blocks + blocks / 64 + 16;
    // The reserved blocks are there for root.
    const std::uint64_t free = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return free < needed ? IoStatus::failure(ENOSPC, IoOperation::Write) : IoStatus();
}

IoStatus checkSizeLimit(off_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return static_cast<rlim_t>(size) > limit.rlim_cur ? IoStatus::failure(EFBIG, IoOperation::Write) : IoStatus();
}

}  // namespace dbms
