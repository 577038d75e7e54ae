// IoStatus: a status assigned over another is the one assigned, whichever of
// the two holds a path (its assignment skips the path when neither does).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "store/io/IoStatus.h"

namespace dbms {
namespace {

TEST(IoStatusTest, AssignedStatusReplacesEveryField) {
    const std::vector<IoStatus> statuses = {
        IoStatus(),
        IoStatus::failure(EIO, IoOperation::Sync),
        IoStatus::failure(ENOSPC, IoOperation::Write, "db.txt"),
        IoStatus::failure(EACCES, IoOperation::Open, std::string(100, 'p') + ".txt"),
    };
    for (const IoStatus& before : statuses) {
        for (const IoStatus& assigned : statuses) {
            SCOPED_TRACE(before.describe() + " <- " + assigned.describe());
            IoStatus moved = before;
            IoStatus source = assigned;
            moved = std::move(source);
            IoStatus copied = before;
            copied = assigned;
            for (const IoStatus* result : {&moved, &copied}) {
                EXPECT_EQ(result->error, assigned.error);
                EXPECT_EQ(result->operation, assigned.operation);
                EXPECT_EQ(result->path, assigned.path);
            }
        }
    }
}

}  // namespace
}  // namespace dbms
