#include "store/io/InPlaceWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/io/FileDescriptor.h"
#include "store/io/FileRoom.h"
#include "store/io/PathStatus.h"
#include "store/io/SignalsHeld.h"

namespace dbms {

IoStatus InPlaceWriter::commit(SaveTarget& target, const std::vector<char>& text) {
    const int fd = target.file.get();
    const auto size = static_cast<off_t>(text.size());
    if (IoStatus limit = checkSizeLimit(size); !limit.ok()) return limit;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return IoStatus::failure(errno, IoOperation::Write);
    if (IoStatus room = secureRoom(fd, status.st_size, size); !room.ok()) return room;
    {
        // A kill by a signal that can be held would leave the new text's first part over the old.
        SignalsHeld held;
        if (IoStatus wrote = writeAllAt(fd, text.data(), text.size(), 0); !wrote.ok()) return wrote;
        if (size < status.st_size && ::ftruncate(fd, size) != 0) return IoStatus::failure(errno, IoOperation::Write);
    }
    // A special file that takes no sync (EINVAL) has its text as a device has.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return IoStatus::failure(errno, IoOperation::Sync);
    if (!target.createdPath().empty()) {
        // A file made by its path: its name is to be on the disk too.
        target.file.reset();
        FileDescriptor directory(::open(directoryOf(target.createdPath()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!directory.valid() || ::fsync(directory.get()) != 0) target.warn(errno);
        target.keepCreated();
    }
    return {};
}

}  // namespace dbms
