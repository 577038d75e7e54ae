// How the outcome of an I/O call reads in logs and test failures: the verb of
// what failed, the path when there is one, and the system's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "store/io/IoStatus.h"

namespace dbms {
namespace {

TEST(IoStatusDescription, NamesTheOperationThePathAndTheReason) {
    struct Case {
        IoStatus status;
        std::string described;
    };
    const Case cases[] = {
        {IoStatus(), "ok"},
        {IoStatus::failure(ENOENT, IoOperation::Open, "db.txt"), "open db.txt: No such file or directory"},
        {IoStatus::failure(EIO, IoOperation::Read, "in.csv"), "read in.csv: Input/output error"},
        {IoStatus::failure(ENOSPC, IoOperation::Write, "db.txt"), "write db.txt: No space left on device"},
        {IoStatus::failure(EIO, IoOperation::Sync, "db.txt"), "sync db.txt: Input/output error"},
        {IoStatus::failure(EXDEV, IoOperation::Name, "db.txt"), "name db.txt: Invalid cross-device link"},
        {IoStatus::failure(EPERM, IoOperation::Attributes, "db.txt"),
         "copy the attributes of db.txt: Operation not permitted"},
        // A call on a descriptor alone has no path.
        {IoStatus::failure(EBADF, IoOperation::Write), "write: Bad file descriptor"},
        {IoStatus::failure(EINVAL, IoOperation::None), "none: Invalid argument"},
        // An operation outside the enumeration reads as none rather than as garbage.
        {IoStatus::failure(EIO, static_cast<IoOperation>(200)), "none: Input/output error"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status.describe(), c.described);
    EXPECT_EQ(IoStatus().reason(), "");
}

}  // namespace
}  // namespace dbms
