#include "store/io/ReplaceWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/io/ExtendedAttributes.h"
#include "store/io/InodeFlags.h"

namespace dbms {

IoStatus ReplaceWriter::open(SaveTarget& target) {
    ExtendedAttributes attributes;
    InodeFlags flags;
    if (!attributes.readFrom(target.file.get()).ok() || !flags.readFrom(target.file.get()).ok()) return {};
    IoStatus created = file_.make(target.directory.get(), 0600);
    if (created.error == EMFILE || created.error == ENFILE) {
        // With one descriptor fewer, the old file is opened again only if it is to be written after all.
        target.closeFile();
        created = file_.make(target.directory.get(), 0600);
        if (!created.ok() && !target.reopenFile()) return created;
    }
    // Any failure here (a directory that may not be written takes no new
    // file) leaves the file to be written itself.
    if (!created.ok()) return {};
    const struct stat& old = target.fileStatus;
    struct stat made {};
    bool same = ::fstat(file_.fd(), &made) == 0;
    if (same && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
        same = ::fchown(file_.fd(), old.st_uid, old.st_gid) == 0;
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits; the
    // access ACL, set with the attributes, agrees with the mode's group bits.
    same = same && ::fchmod(file_.fd(), old.st_mode & 07777) == 0 && attributes.giveTo(file_.fd()).ok() &&
           flags.giveTo(file_.fd()).ok();
    if (!same) {
        file_.drop();
        return target.reopenFile() ? IoStatus() : IoStatus::failure(EMFILE, IoOperation::Open);
    }
    replaces_ = true;
    return {};
}

IoStatus ReplaceWriter::commit(SaveTarget& target) {
    if (IoStatus synced = file_.sync(); !synced.ok()) return synced;
    if (IoStatus named = file_.takeTemporaryName(); !named.ok()) return named;
    IoStatus renamed = file_.renameOver(target.name);
    if (renamed.ok()) target.syncDirectory(file_.fd());
    renameRefused_ = renamed.error == EBUSY || renamed.error == EPERM || renamed.error == EXDEV;
    return renamed;
}

bool ReplaceWriter::leavesRoomInPlace(const IoStatus& writeFailure) {
    return writeFailure.error == ENOSPC || writeFailure.error == EDQUOT;
}

IoStatus ReplaceWriter::takeText(std::vector<char>& text) {
    IoStatus read = file_.readBack(text);
    if (read.ok()) file_.drop();
    return read;
}

}  // namespace dbms
