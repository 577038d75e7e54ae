#include "store/io/InodeFlags.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace dbms {
namespace {

// The flags a user may set with chattr, but those that would keep the new
// file from being written (a file that has them is not opened for writing
// at all); others (extents, encryption, inline data) are the file system's.
constexpr int kCarried =
    (FS_FL_USER_MODIFIABLE | FS_JOURNAL_DATA_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL | FS_DAX_FL) &
    ~(FS_IMMUTABLE_FL | FS_APPEND_FL);

bool unsupported(int error) { return error == ENOTTY || error == ENOTSUP || error == ENOSYS || error == EINVAL; }

IoStatus failed(int error) { return IoStatus::failure(error, IoOperation::Attributes); }

}  // namespace

IoStatus InodeFlags::readFrom(int fd) {
    known_ = false;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags_) != 0) return unsupported(errno) ? IoStatus() : failed(errno);
    known_ = true;
    return {};
}

IoStatus InodeFlags::giveTo(int fd) const {
    if (!known_) return {};
    int present = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &present) != 0) return failed(errno);
    if ((present & kCarried) == (flags_ & kCarried)) return {};
    int given = (present & ~kCarried) | (flags_ & kCarried);
    if (::ioctl(fd, FS_IOC_SETFLAGS, &given) != 0) return failed(errno);
    if (::ioctl(fd, FS_IOC_GETFLAGS, &present) != 0) return failed(errno);
    return (present & kCarried) == (flags_ & kCarried) ? IoStatus() : failed(EPERM);
}

}  // namespace dbms
