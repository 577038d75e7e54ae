// The routes DurableFile takes, and what each leaves on disk.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "IoAssertions.h"
#include "ScratchDirectory.h"
#include "store/io/DurableFile.h"
#include "store/io/LinkProtection.h"
#include "store/io/PrintableName.h"
#include "store/io/SignalsHeld.h"

namespace dbms {
namespace {

using Route = DurableFile::Route;

// Every test that uses this fixture starts in an empty scratch directory, and its helpers take
// names relative to that directory. A test arranges files, drives a DurableFile through open(),
// writeLine() and commit(), then checks the text and the directory listing. The expected listings
// give the names in alphabetical order, each followed by a blank, so a leftover file shows up as
// an extra name.
class DurableFileTest : public ::testing::Test {
public:
    void SetUp() override { scratch_.create("dbms-durable"); }

    std::string at(const std::string& name) const { return scratch_.at(name); }

    void put(const std::string& name, const std::string& text) const {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before put() returns.
        std::ofstream(at(name), std::ios::binary) << text;
    }

    std::string read(const std::string& name) const { return testing::contentOf(at(name)); }

    std::string entries() const { return scratch_.entries(); }

protected:
    testing::ScratchDirectory scratch_;
};

TEST_F(DurableFileTest, EachKindOfTargetTakesItsRoute) {
    struct Case {
        const char* what;
        // Setup receives the fixture as an argument because the lambdas capture nothing. A failed
        // ASSERT inside one returns from the lambda only, and the loop below carries on.
        std::function<void(DurableFileTest&)> make;
        Route route;
        const char* entriesAfter;
    };
    const std::vector<Case> cases = {
        {"no file", [](DurableFileTest&) {}, Route::Create, "db.txt "},
        {"a regular file", [](DurableFileTest& t) { t.put("db.txt", "old\n"); }, Route::Replace, "db.txt "},
        {"a dangling link", [](DurableFileTest& t) { ASSERT_EQ(::symlink("made.txt", t.at("db.txt").c_str()), 0); },
         Route::Create, "db.txt made.txt "},
        {"a link to a file",
         [](DurableFileTest& t) {
             t.put("made.txt", "old\n");
             ASSERT_EQ(::symlink("made.txt", t.at("db.txt").c_str()), 0);
         },
         Route::Replace, "db.txt made.txt "},
        {"a file of two names",
         [](DurableFileTest& t) {
             // Both names share one inode. A new file put in place of db.txt would leave made.txt
             // with the old text, hence the InPlace route.
             t.put("made.txt", "old\n");
             ASSERT_EQ(::link(t.at("made.txt").c_str(), t.at("db.txt").c_str()), 0);
         },
         Route::InPlace, "db.txt made.txt "},
        {"a file of two names, longer than the new text",
         [](DurableFileTest& t) {
             // The old text is 5001 bytes and the new one 32, so writing in place must also
             // shorten the file; otherwise 4969 old bytes would follow the new text.
             t.put("made.txt", std::string(5000, 'o') + "\n");
             ASSERT_EQ(::link(t.at("made.txt").c_str(), t.at("db.txt").c_str()), 0);
         },
         Route::InPlace, "db.txt made.txt "},
        {"a link to a device", [](DurableFileTest& t) { ASSERT_EQ(::symlink("/dev/null", t.at("db.txt").c_str()), 0); },
         Route::Stream, "db.txt "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& directory = scratch_.path();
        // Each case needs an empty directory. The second pattern reaches names that begin with a
        // dot but leaves out "." and "..", and -f makes a pattern that matches nothing no error.
        // The globs stand outside the quotes so that the shell expands them. rm removes a link
        // itself, not its target, so /dev/null stays.
        ASSERT_EQ(std::system(("rm -rf '" + directory + "'/* '" + directory + "'/.[!.]*").c_str()), 0);
        c.make(*this);
        DurableFile file(at("db.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        EXPECT_EQ(file.route(), c.route);
        file.writeLine("CREATE TABLE T ( a INTEGER ) ;");
        // An empty line must still produce its newline, which is why the expected text ends in
        // two.
        file.writeLine("");
        ASSERT_TRUE(succeeded(file.commit()));
        EXPECT_EQ(entries(), c.entriesAfter);
        // /dev/null reads back empty, so there is no content to compare on the Stream route.
        if (c.route != Route::Stream) {
            EXPECT_EQ(read("db.txt"), "CREATE TABLE T ( a INTEGER ) ;\n\n");
        }
    }
}

TEST_F(DurableFileTest, NothingChangesUntilCommit) {
    put("db.txt", "old\n");
    {
        DurableFile file(at("db.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        file.writeLine(std::string(3 << 20, 'x'));  // past one block, so some of it is written
        EXPECT_EQ(read("db.txt"), "old\n");
    }
    // The object was destroyed without a commit: the old text must survive, and the listing must
    // show no partly written file beside it.
    EXPECT_EQ(read("db.txt"), "old\n");
    EXPECT_EQ(entries(), "db.txt ");
    {
        DurableFile file(at("new.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        file.writeLine("text");
    }
    EXPECT_EQ(entries(), "db.txt ");
}

TEST_F(DurableFileTest, FailsWhereAnOpenForWritingWouldWithItsReason) {
    ASSERT_EQ(::mkdir(at("dir.txt").c_str(), 0755), 0);
    // The link points to itself, so resolving it cannot end.
    ASSERT_EQ(::symlink("loop.txt", at("loop.txt").c_str()), 0);
    struct Case {
        std::string path;
        int error;
        const char* reason;
    };
    // The long name is 252 + 4 = 256 bytes, one more than the 255 Linux allows in a name. The name
    // with a NUL is built from a counted string because appending the literal "\0" would add
    // nothing. Passed on as a C string it would end at "nul" and reach a different file, so EINVAL
    // is expected.
    const std::vector<Case> cases = {
        {at("dir.txt"), EISDIR, "Is a directory"},
        {at("missing/db.txt"), ENOENT, "No such file or directory"},
        {at("loop.txt"), ELOOP, "Too many levels of symbolic links"},
        {at(std::string(252, 'n') + ".txt"), ENAMETOOLONG, "File name too long"},
        {at("nul") + std::string(1, '\0') + ".txt", EINVAL, "Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        DurableFile file(c.path);
        const IoStatus opened = file.open();
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(opened.operation, IoOperation::Open);
        EXPECT_EQ(opened.path, c.path);
        EXPECT_EQ(opened.reason(), c.reason);
        EXPECT_EQ(file.route(), Route::None);
        // A commit after the failed open reports that failure, not success.
        const IoStatus committed = file.commit();
        EXPECT_EQ(committed.error, c.error);
        EXPECT_EQ(committed.path, c.path);
    }
    // Only the two entries made above remain: no failed open may leave a file behind, such as one
    // called "nul".
    EXPECT_EQ(entries(), "dir.txt loop.txt ");
}

TEST_F(DurableFileTest, KeepsModeAndNames) {
    put("db.txt", "old\n");
    // 0640 differs from the 0644 that a new file usually gets under a umask of 022, so a mode that
    // was not carried over shows.
    ASSERT_EQ(::chmod(at("db.txt").c_str(), 0640), 0);
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(succeeded(file.open()));
    file.writeLine("new");
    ASSERT_TRUE(succeeded(file.commit()));
    struct stat status {};
    ASSERT_EQ(::stat(at("db.txt").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the set-user-ID,
    // set-group-ID and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(read("db.txt"), "new\n");
}

TEST_F(DurableFileTest, KeepsExtendedAttributesAndAddsNone) {
    put("db.txt", "old\n");
    if (::setxattr(at("db.txt").c_str(), "user.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
    }
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(succeeded(file.open()));
    EXPECT_EQ(file.route(), Route::Replace);
    file.writeLine("new");
    ASSERT_TRUE(succeeded(file.commit()));
    // The attribute is stored as four bytes without a NUL; the zeroed buffer supplies the end of
    // the string.
    char value[16] = {};
    EXPECT_EQ(::getxattr(at("db.txt").c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
    // A further attribute would make the list longer than 10 bytes, or too long for the buffer,
    // which returns -1; both fail here.
    EXPECT_EQ(::listxattr(at("db.txt").c_str(), value, sizeof value), 10);  // "user.note" and its NUL
    EXPECT_EQ(read("db.txt"), "new\n");
}

TEST_F(DurableFileTest, KeepsInodeFlags) {
    put("db.txt", "old\n");
    const int wanted = FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL;
    {
        FileDescriptor old(::open(at("db.txt").c_str(), O_RDONLY));
        int flags = 0;
        if (::ioctl(old.get(), FS_IOC_GETFLAGS, &flags) != 0) {
            GTEST_SKIP() << "this file system has no inode flags: " << std::strerror(errno);
        }
        // FS_IOC_SETFLAGS sets the whole group of flags, so the new ones are added to those just
        // read instead of replacing them.
        flags |= wanted;
        if (::ioctl(old.get(), FS_IOC_SETFLAGS, &flags) != 0) GTEST_SKIP() << "chattr +S +d +A is refused here";
    }
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(succeeded(file.open()));
    EXPECT_EQ(file.route(), Route::Replace);
    file.writeLine("new");
    ASSERT_TRUE(succeeded(file.commit()));
    // The file is opened again by name, because after the Replace route a descriptor from before
    // the commit could still refer to the old inode.
    FileDescriptor saved(::open(at("db.txt").c_str(), O_RDONLY));
    int flags = 0;
    ASSERT_EQ(::ioctl(saved.get(), FS_IOC_GETFLAGS, &flags), 0);
    // Only the wanted bits are compared, since the file system may set flags of its own.
    EXPECT_EQ(flags & wanted, wanted);
    EXPECT_EQ(read("db.txt"), "new\n");
}

namespace {
// A signal handler may portably write only a few kinds of object, and volatile sig_atomic_t is one
// of them.
volatile std::sig_atomic_t signalsCaught = 0;
void countSignal(int) { signalsCaught = signalsCaught + 1; }
}  // namespace

// A signal sent while held acts when the hold ends, once.
TEST(SignalsHeldTest, ASignalWaitsForTheEndOfTheHold) {
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        struct sigaction counting {};
        counting.sa_handler = countSignal;
        // Keeps the previous action so that it can be put back at the end of each round, leaving
        // later tests unaffected.
        struct sigaction saved {};
        ASSERT_EQ(::sigaction(signal, &counting, &saved), 0);
        signalsCaught = 0;
        {
            SignalsHeld held;
            ::raise(signal);
            // raise() returns after the handler has run if the signal is not blocked, so a count
            // of 0 here shows that it is being held.
            EXPECT_EQ(signalsCaught, 0) << ::strsignal(signal);
        }
        EXPECT_EQ(signalsCaught, 1) << ::strsignal(signal);
        ::sigaction(signal, &saved, nullptr);
    }
}

// Links of /proc name an open file, not a path: a pipe, a file no longer in any directory.
TEST_F(DurableFileTest, LinksOfProcReachTheOpenFile) {
    if (::access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "/proc is not mounted";
    int ends[2] = {};
    ASSERT_EQ(::pipe(ends), 0);
    // The text of such a link reads like "pipe:[123]", which is no path, so the target can be
    // reached only by opening through the link.
    ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), at("pipe.txt").c_str()), 0);
    {
        DurableFile file(at("pipe.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        EXPECT_EQ(file.route(), Route::Stream);
        // Nothing reads the pipe yet; this works because 17 bytes fit in its buffer.
        file.writeLine("through the pipe");
        ASSERT_TRUE(succeeded(file.commit()));
    }
    ::close(ends[1]);
    char received[64] = {};
    // 16 characters and the newline. ends[1] is closed before this read, so that an empty pipe can
    // report its end instead of blocking.
    EXPECT_EQ(::read(ends[0], received, sizeof received), 17);
    EXPECT_EQ(std::string(received), "through the pipe\n");
    ::close(ends[0]);

    put("gone.log", std::string(300, 'o'));
    // This descriptor keeps the inode alive after the unlink below. Being read-only does no harm,
    // as opening through /proc makes a new open with its own access mode.
    int gone = ::open(at("gone.log").c_str(), O_RDONLY);
    ASSERT_GE(gone, 0);
    ASSERT_EQ(::unlink(at("gone.log").c_str()), 0);
    ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(gone)).c_str(), at("gone.txt").c_str()), 0);
    {
        DurableFile file(at("gone.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        EXPECT_EQ(file.route(), Route::InPlace);
        file.writeLine("into the deleted file");
        ASSERT_TRUE(succeeded(file.commit()));
    }
    char text[400] = {};
    // 21 characters and the newline. Had the 300 old bytes not been cut off, pread would return
    // 300.
    EXPECT_EQ(::pread(gone, text, sizeof text, 0), 22);
    EXPECT_EQ(std::string(text), "into the deleted file\n");
    ::close(gone);
    EXPECT_EQ(entries(), "gone.txt pipe.txt ");
}

// The kernel's rules for sticky directories, as fs.protected_symlinks,
// fs.protected_regular and fs.protected_fifos set them.
TEST(LinkProtectionTest, RefusesWhereTheKernelWould) {
    const uid_t me = 1000, other = 1001, root = 0;
    // The stat records are filled in by hand, so the rules can be tested without root or a second
    // user.
    auto directory = [](mode_t mode, uid_t owner) {
        struct stat status {};
        status.st_mode = S_IFDIR | mode;
        status.st_uid = owner;
        return status;
    };
    auto file = [](mode_t type, uid_t owner) {
        struct stat status {};
        status.st_mode = type | 0644;
        status.st_uid = owner;
        return status;
    };
    // The three differ in what the rules look at: sticky and writable by all, sticky and writable
    // by the group only, and writable by all without the sticky bit.
    const struct stat tmp = directory(01777, root), shared = directory(01770, root), open = directory(0777, root);
    struct Case {
        const char* what;
        LinkProtection settings;
        struct stat directory;
        mode_t type;
        uid_t owner;
        // follow and open hold the expected errno, with 0 where the access is allowed.
        int follow;
        int open;
    };
    // In the level 2 row the directory is writable by its group only: the link rule needs one
    // writable by all, so following gives 0, while level 2 extends the file rule to group-writable
    // directories, so opening gives EACCES. A device is neither a regular file nor a FIFO, so only
    // its link is refused.
    const std::vector<Case> cases = {
        {"all off", {0, 0, 0}, tmp, S_IFREG, other, 0, 0},
        {"another's file in /tmp", {1, 1, 1}, tmp, S_IFREG, other, EACCES, EACCES},
        {"my own file in /tmp", {1, 1, 1}, tmp, S_IFREG, me, 0, 0},
        {"the directory owner's file", {1, 1, 1}, tmp, S_IFREG, root, 0, 0},
        {"no sticky bit", {1, 2, 2}, open, S_IFREG, other, 0, 0},
        {"group-writable sticky, level 1", {1, 1, 1}, shared, S_IFREG, other, 0, 0},
        {"group-writable sticky, level 2", {1, 2, 2}, shared, S_IFREG, other, 0, EACCES},
        {"another's FIFO, fifos off", {1, 1, 0}, tmp, S_IFIFO, other, EACCES, 0},
        {"another's FIFO, fifos on", {0, 0, 1}, tmp, S_IFIFO, other, 0, EACCES},
        {"another's device", {1, 2, 2}, tmp, S_IFCHR, other, EACCES, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const struct stat target = file(c.type, c.owner);
        // The link gets the same owner as the target, so one owner per row drives both checks.
        const struct stat link = file(S_IFLNK, c.owner);
        EXPECT_EQ(c.settings.followRefusal(c.directory, link, me).error, c.follow);
        EXPECT_EQ(c.settings.openRefusal(c.directory, target, me).error, c.open);
    }
}

TEST(PrintableNameTest, EscapesControlBytesOnly) {
    // The length 9 keeps the bytes after the NUL, where a plain literal would stop at "sa". A
    // newline becomes the four characters \x0a, while the "[2J" after the escape byte is printable
    // and stays. The UTF-8 bytes of the last name, its blank and its single backslash pass
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"db.txt", "db.txt"},
        {std::string("sa\0ve.txt", 9), "sa\\x00ve.txt"},
        {"a\nb\x1b[2J\x7f.txt", "a\\x0ab\\x1b[2J\\x7f.txt"},
        {"caf\xc3\xa9 \\ x.txt", "caf\xc3\xa9 \\ x.txt"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(printableName(name), shown);
}

}  // namespace
}  // namespace dbms
