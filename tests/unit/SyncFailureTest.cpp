// What a SAVE says when syncing fails: the text file's sync failing is a
// failed SAVE that leaves the old file; the directory's sync failing after
// the new file took the name is a SAVE done, with a line saying that it may
// not be on the disk yet; a directory that cannot be synced alone is synced
// with its file system.
//
// This file replaces fsync for the whole process, so it is a test program of
// its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "IoAssertions.h"
#include "ScratchDirectory.h"
#include "store/DBEngine.h"
#include "store/io/DurableFile.h"
#include "store/io/Output.h"

namespace {

// The errno with which fsync fails, for directories and for other files; 0: it works.
int directorySyncError = 0;
int fileSyncError = 0;
// The same for syncfs, and the times it was called.
int systemSyncError = 0;
int systemSyncs = 0;

}  // namespace

extern "C" int syncfs(int fd) {
    ++systemSyncs;
    if (systemSyncError != 0) {
        errno = systemSyncError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

extern "C" int fsync(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        int error = S_ISDIR(status.st_mode) ? directorySyncError : fileSyncError;
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace dbms {
namespace {

class SyncFailureTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratch_.create("dbms-sync"));
        std::ofstream(at("db.txt"), std::ios::binary) << "old\n";
    }
    void TearDown() override { directorySyncError = fileSyncError = systemSyncError = systemSyncs = 0; }

    std::string at(const std::string& name) const { return scratch_.at(name); }

    std::string read(const std::string& name) const { return testing::contentOf(at(name)); }

    // Saves a history of one statement as db.txt; what went to standard error.
    std::string save(DBEngine& engine) const {
        std::ostringstream shown;
        OutputRedirect redirect(shown);
        engine.storeCommands("CREATE TABLE T ( a INTEGER ) ;");
        engine.storeCommands("SAVE db ;");
        ::testing::internal::CaptureStderr();
        engine.save(at("db"));
        return ::testing::internal::GetCapturedStderr();
    }

protected:
    testing::ScratchDirectory scratch_;
};

TEST_F(SyncFailureTest, DirectorySyncFailingAfterTheRenameIsASaveDone) {
    directorySyncError = EIO;
    DBEngine engine;
    std::string error = save(engine);
    EXPECT_EQ(error, "dbms: saved " + at("db.txt") + ", but it may not be on the disk yet: Input/output error\n");
    EXPECT_FALSE(engine.hasFailedSave());
    EXPECT_TRUE(engine.hasSaved());
    EXPECT_EQ(read("db.txt"), "CREATE TABLE T ( a INTEGER ) ;\n");
}

TEST_F(SyncFailureTest, DirectoryThatCannotBeSyncedAloneIsSyncedWithItsFileSystem) {
    for (int error : {EBADF, EINVAL}) {
        directorySyncError = error;
        systemSyncs = 0;
        DBEngine engine;
        EXPECT_EQ(save(engine), "");
        EXPECT_EQ(systemSyncs, 1);
        EXPECT_FALSE(engine.hasFailedSave());
        EXPECT_EQ(read("db.txt"), "CREATE TABLE T ( a INTEGER ) ;\n");
    }
    // Where that fails too, the SAVE says so.
    systemSyncError = EIO;
    DBEngine engine;
    EXPECT_EQ(save(engine),
              "dbms: saved " + at("db.txt") + ", but it may not be on the disk yet: Input/output error\n");
    EXPECT_FALSE(engine.hasFailedSave());
}

TEST_F(SyncFailureTest, TextThatCannotBeSyncedIsAFailedSaveOnEveryRoute) {
    fileSyncError = EIO;
    DBEngine engine;
    EXPECT_EQ(save(engine), "dbms: cannot save " + at("db.txt") + ": Input/output error\n");
    EXPECT_TRUE(engine.hasFailedSave());
    EXPECT_EQ(read("db.txt"), "old\n");
    // In place (a second name), the text is written before its sync fails.
    ASSERT_EQ(::link(at("db.txt").c_str(), at("other.txt").c_str()), 0);
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(succeeded(file.open()));
    EXPECT_EQ(file.route(), DurableFile::Route::InPlace);
    file.writeLine("new");
    const IoStatus committed = file.commit();
    EXPECT_EQ(committed.error, EIO);
    EXPECT_EQ(committed.operation, IoOperation::Sync);
    EXPECT_EQ(committed.path, at("db.txt"));
    EXPECT_EQ(committed.reason(), "Input/output error");
}

// A special file that takes no sync (EINVAL) has its text, as a device has.
TEST_F(SyncFailureTest, SpecialFileWithoutSyncIsWritten) {
    fileSyncError = EINVAL;
    ASSERT_EQ(::link(at("db.txt").c_str(), at("other.txt").c_str()), 0);
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(succeeded(file.open()));
    file.writeLine("new");
    EXPECT_TRUE(succeeded(file.commit()));
    EXPECT_EQ(read("other.txt"), "new\n");
}

}  // namespace
}  // namespace dbms
