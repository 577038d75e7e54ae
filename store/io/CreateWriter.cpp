#include "store/io/CreateWriter.h"

#include <cerrno>

namespace dbms {

IoStatus CreateWriter::commit(SaveTarget& target) {
    if (IoStatus synced = file_.sync(); !synced.ok()) return synced;
    IoStatus named = file_.linkTo(target.name);
    // A file of the name has appeared since: it is replaced as any other.
    if (named.error == EEXIST) named = file_.renameOver(target.name);
    if (named.ok()) target.syncDirectory(file_.fd());
    return named;
}

}  // namespace dbms
