// How SAVE meets system calls that fail: each test arms a fault
// (tests/faults/SystemCallFaults.h) and checks what is left under the name,
// what else is left in the directory, and the status. The faults replace C
// library calls for the whole process, so this is a test program of its own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IoAssertions.h"
#include "ScratchDirectory.h"
#include "faults/SystemCallFaults.h"
#include "store/DBEngine.h"
#include "store/io/DurableFile.h"
#include "store/io/ExtendedAttributes.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

using faults::Call;
using Route = DurableFile::Route;

class SaveFaultTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(scratch_.create("dbms-faults")); }
    void TearDown() override { faults::reset(); }

    std::string at(const std::string& name) const { return scratch_.at(name); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(at(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return testing::contentOf(at(name)); }
    ino_t inodeOf(const std::string& name) const {
        struct stat status {};
        return ::stat(at(name).c_str(), &status) == 0 ? status.st_ino : 0;
    }

    std::string entries() const { return scratch_.entries(); }

    // Opens db.txt, writes lines, and commits; the route taken and the outcome.
    IoStatus save(const std::vector<std::string>& lines, Route* route = nullptr, IoStatus* warning = nullptr) const {
        DurableFile file(at("db.txt"));
        IoStatus opened = file.open();
        if (!opened.ok()) return opened;
        for (const std::string& line : lines) file.writeLine(line);
        IoStatus committed = file.commit();
        if (route != nullptr) *route = file.route();
        if (warning != nullptr) *warning = file.warning();
        return committed;
    }

    // A SAVE of "new" succeeds in place: db.txt keeps its inode (before) and
    // holds the new text, and no other name is left.
    void expectSavedInPlace(ino_t before) const {
        Route route = Route::None;
        ASSERT_TRUE(succeeded(save({"new"}, &route)));
        EXPECT_EQ(route, Route::InPlace);
        EXPECT_EQ(inodeOf("db.txt"), before);
        EXPECT_EQ(read("db.txt"), "new\n");
        EXPECT_EQ(entries(), "db.txt ");
    }

protected:
    testing::ScratchDirectory scratch_;
};

// A new text of about 2 MiB: more than one block of the new file.
std::vector<std::string> longText() { return std::vector<std::string>(40000, std::string(60, 'n')); }

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A failure of a new file's write, sync, link or rename leaves the old file
// byte for byte, no other name, and the failure under the path.
TEST_F(SaveFaultTest, AFailureOfTheNewFileLeavesTheOldOneAndNoOtherName) {
    struct Case {
        Call call;
        int error;
        bool withoutUnnamedFiles;
    };
    const Case cases[] = {
        {Call::Write, EIO, false},  {Call::Write, EAGAIN, false}, {Call::Sync, EIO, false},
        {Call::Rename, EIO, false}, {Call::Link, EMLINK, false},  {Call::Write, EIO, true},
        {Call::Sync, EIO, true},    {Call::Rename, EIO, true},    {Call::Rename, ENOSPC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.error)) + (c.withoutUnnamedFiles ? ", named temporary file" : ""));
        put("db.txt", "old\n");
        faults::reset();
        faults::noUnnamedFiles(c.withoutUnnamedFiles);
        faults::failCall(c.call, 1, c.error);
        const IoStatus saved = save(longText());
        EXPECT_EQ(saved.error, c.error);
        EXPECT_EQ(saved.path, at("db.txt"));
        EXPECT_EQ(read("db.txt"), "old\n");
        EXPECT_EQ(entries(), "db.txt ");
    }
}

// Without O_TMPFILE the new file has a temporary name from its start, and
// takes the target's name by a rename, also where no file had it.
TEST_F(SaveFaultTest, WithoutUnnamedFilesATemporaryNameIsRenamed) {
    faults::noUnnamedFiles(true);
    Route route = Route::None;
    ASSERT_TRUE(succeeded(save({"new"}, &route)));
    EXPECT_EQ(route, Route::Create);
    EXPECT_EQ(read("db.txt"), "new\n");
    put("db.txt", "old\n");
    ASSERT_TRUE(succeeded(save({"newer"}, &route)));
    EXPECT_EQ(route, Route::Replace);
    EXPECT_EQ(read("db.txt"), "newer\n");
    EXPECT_EQ(entries(), "db.txt ");
    // Names that are all taken: a hundred are tried, then the file is
    // written in place, or, where there is none, the SAVE fails.
    const ino_t before = inodeOf("db.txt");
    const unsigned made = faults::callsMade(Call::Create);
    faults::failCall(Call::Create, 1, EEXIST, true);
    ASSERT_TRUE(succeeded(save({"newest"}, &route)));
    EXPECT_EQ(route, Route::InPlace);
    EXPECT_EQ(inodeOf("db.txt"), before);
    EXPECT_EQ(faults::callsMade(Call::Create) - made, 100u);
    ASSERT_EQ(::unlink(at("db.txt").c_str()), 0);
    EXPECT_EQ(save({"new"}).error, EEXIST);
    EXPECT_EQ(entries(), "");
}

// A new file that cannot be made is the SAVE's failure where no file has the
// name; where one has, that file is written in place. With one descriptor
// to spare, the old file is closed while the new one is made, and opened
// again if it is to be written in place after all.
TEST_F(SaveFaultTest, ANewFileThatCannotBeMade) {
    faults::failCall(Call::Create, 1, EACCES);
    EXPECT_EQ(save({"new"}).error, EACCES);
    EXPECT_EQ(entries(), "");
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "no descriptor for the new file at all" : "a descriptor once the old file is closed");
        put("db.txt", "old, and longer than the new text\n");
        const ino_t before = inodeOf("db.txt");
        faults::reset();
        faults::failCall(Call::Create, 1, EMFILE, twice);
        // Where the new file was made, its rename is refused: the old file is opened again.
        faults::failCall(Call::Rename, 1, EXDEV);
        expectSavedInPlace(before);
    }
    // Nor one for the old file again, once it was closed: the SAVE fails as
    // the new file's make did, and the old file is as it was.
    // The open that fails is the last of a SAVE that finds no descriptor for
    // the new file alone.
    put("db.txt", "old\n");
    faults::reset();
    faults::failCall(Call::Create, 1, EMFILE, true);
    ASSERT_TRUE(succeeded(save({"new"})));
    const unsigned opens = faults::callsMade(Call::Open);
    put("db.txt", "old\n");
    faults::reset();
    faults::failCall(Call::Create, 1, EMFILE, true);
    faults::failCall(Call::Open, opens, EMFILE);
    const IoStatus saved = save({"new"});
    EXPECT_EQ(saved.error, EMFILE);
    EXPECT_EQ(saved.path, at("db.txt"));
    EXPECT_EQ(read("db.txt"), "old\n");
    EXPECT_EQ(entries(), "db.txt ");
}

// A name that keeps turning into a link (ELOOP) while the route is chosen is
// opened as the kernel opens it, after eight tries; a directory that may not
// be read is only reached, and synced with its file system.
TEST_F(SaveFaultTest, NamesThatTurnAndDirectoriesThatCannotBeRead) {
    put("db.txt", "old\n");
    faults::failCall(Call::Open, 1, ELOOP, true);
    const IoStatus saved = save({"new"});
    EXPECT_EQ(saved.error, ELOOP);
    EXPECT_EQ(saved.operation, IoOperation::Open);
    EXPECT_GE(faults::callsMade(Call::Open), 9u);
    EXPECT_EQ(read("db.txt"), "old\n");
    faults::reset();
    faults::failCall(Call::OpenDirectory, 1, EACCES);
    IoStatus warning;
    ASSERT_TRUE(succeeded(save({"new"}, nullptr, &warning)));
    EXPECT_TRUE(warning.ok()) << warning.describe();
    EXPECT_EQ(faults::callsMade(Call::SyncFileSystem), 1u);
    EXPECT_EQ(read("db.txt"), "new\n");
}

// Lines handed to a file whose open failed are never written; its commit
// gives the open's failure.
TEST_F(SaveFaultTest, LinesAfterAFailedOpenAreNotWritten) {
    faults::failCall(Call::Create, 1, EROFS);
    DurableFile file(at("db.txt"));
    EXPECT_EQ(file.open().error, EROFS);
    for (const std::string& line : longText()) file.writeLine(line);
    EXPECT_EQ(faults::callsMade(Call::Write), 0u);
    const IoStatus committed = file.commit();
    EXPECT_EQ(committed.error, EROFS);
    EXPECT_EQ(committed.path, at("db.txt"));
    EXPECT_EQ(entries(), "");
}

// Without /proc, an unnamed file is linked by its descriptor, which needs a privilege.
TEST_F(SaveFaultTest, WithoutProcTheUnnamedFileIsLinkedDirectly) {
    if (::geteuid() != 0) GTEST_SKIP() << "linking a descriptor needs CAP_DAC_READ_SEARCH";
    faults::noProc(true);
    Route route = Route::None;
    ASSERT_TRUE(succeeded(save({"new"}, &route)));
    EXPECT_EQ(route, Route::Create);
    EXPECT_EQ(read("db.txt"), "new\n");
    // Replaced too: the temporary name is linked the same way.
    ASSERT_TRUE(succeeded(save({"newer"}, &route)));
    EXPECT_EQ(route, Route::Replace);
    EXPECT_EQ(read("db.txt"), "newer\n");
    EXPECT_EQ(entries(), "db.txt ");
    // A link refused that way too is the SAVE's failure.
    faults::failCall(Call::Link, 1, EPERM);
    EXPECT_EQ(save({"newest"}).error, EPERM);
    EXPECT_EQ(read("db.txt"), "newer\n");
    EXPECT_EQ(entries(), "db.txt ");
}

// The new file runs out of room while the old one holds its blocks: the text
// written so far is read back (in small reads here) and written in place.
TEST_F(SaveFaultTest, ANewFileWithoutRoomGoesInPlace) {
    for (int error : {ENOSPC, EDQUOT}) {
        SCOPED_TRACE(std::strerror(error));
        put("db.txt", std::string(3u << 20, 'o'));
        const ino_t before = inodeOf("db.txt");
        faults::reset();
        faults::shortTransfers(4096);
        // The first block is written; the second finds no room.
        faults::failCall(Call::Write, 1u + (1u << 20) / 4096, error);
        Route route = Route::None;
        const std::vector<std::string> text = longText();
        ASSERT_TRUE(succeeded(save(text, &route)));
        EXPECT_EQ(route, Route::InPlace);
        EXPECT_EQ(inodeOf("db.txt"), before);
        EXPECT_TRUE(read("db.txt") == joined(text));
        EXPECT_EQ(entries(), "db.txt ");
    }
    // A sync that fails after the text went in place is the SAVE's failure;
    // the new text is under the name then, and the file says it went there.
    put("db.txt", std::string(3u << 20, 'o'));
    faults::reset();
    faults::shortTransfers(4096);
    faults::failCall(Call::Write, 1u + (1u << 20) / 4096, ENOSPC);
    faults::failCall(Call::Sync, 1, EIO);
    {
        DurableFile file(at("db.txt"));
        ASSERT_TRUE(succeeded(file.open()));
        const std::vector<std::string> text = longText();
        for (const std::string& line : text) file.writeLine(line);
        const IoStatus committed = file.commit();
        EXPECT_EQ(committed.error, EIO);
        EXPECT_EQ(committed.operation, IoOperation::Sync);
        EXPECT_TRUE(file.wroteInPlace());
        EXPECT_TRUE(read("db.txt") == joined(text));
        EXPECT_EQ(entries(), "db.txt ");
    }
    // Where the text cannot be read back, the SAVE fails as the write did.
    put("db.txt", "old\n");
    faults::reset();
    faults::failCall(Call::Write, 2, ENOSPC);
    faults::failCall(Call::Read, 1, EIO);
    EXPECT_EQ(save(longText()).error, ENOSPC);
    EXPECT_EQ(read("db.txt"), "old\n");
    EXPECT_EQ(entries(), "db.txt ");
}

// A rename refused (a file mounted over the name, a directory that only
// grows) leaves the old file to be written in place; another failure of it
// is the SAVE's.
TEST_F(SaveFaultTest, ARefusedRenameGoesInPlace) {
    for (int error : {EBUSY, EPERM, EXDEV}) {
        SCOPED_TRACE(std::strerror(error));
        put("db.txt", "old, and longer than the new text\n");
        const ino_t before = inodeOf("db.txt");
        faults::reset();
        faults::failCall(Call::Rename, 1, error);
        expectSavedInPlace(before);
    }
}

// In place, what can be known to fail is found before the first byte is
// written; a failed cut or sync afterwards is the SAVE's failure.
TEST_F(SaveFaultTest, InPlaceFailuresAreTheSaves) {
    struct Case {
        Call call;
        int error;
        const char* left;  // what db.txt holds after
    };
    const Case cases[] = {
        {Call::Allocate, ENOSPC, "old text, longer\n"},
        {Call::Write, EIO, "old text, longer\n"},
        {Call::Truncate, EIO, "new\ntext, longer\n"},
        {Call::Sync, EIO, "new\n"},
    };
    for (const Case& c : cases) {
        put("db.txt", "old text, longer\n");
        ::unlink(at("other.txt").c_str());
        ASSERT_EQ(::link(at("db.txt").c_str(), at("other.txt").c_str()), 0);
        faults::reset();
        faults::failCall(c.call, 1, c.error);
        // Allocate: the new text is longer than the old.
        const IoStatus saved = save(c.call == Call::Allocate ? std::vector<std::string>{std::string(100, 'n')}
                                                             : std::vector<std::string>{"new"});
        EXPECT_EQ(saved.error, c.error) << saved.describe();
        EXPECT_EQ(read("db.txt"), c.left) << saved.describe();
    }
}

// With one descriptor to spare the file is opened by its path; one made so
// is removed when the SAVE fails, and its directory synced when it is done.
TEST_F(SaveFaultTest, AFileMadeByItsPathIsRemovedWhenTheSaveFails) {
    // The directory's open finds no descriptor: the file is made by its path.
    faults::failCall(Call::OpenDirectory, 1, EMFILE);
    faults::failCall(Call::Sync, 1, EIO);
    Route route = Route::None;
    EXPECT_EQ(save({"new"}, &route).error, EIO);
    EXPECT_EQ(entries(), "");
    faults::reset();
    faults::failCall(Call::OpenDirectory, 1, EMFILE);
    faults::failCall(Call::SyncDirectory, 1, EIO);
    IoStatus warning;
    ASSERT_TRUE(succeeded(save({"new"}, &route, &warning)));
    EXPECT_EQ(route, Route::InPlace);
    EXPECT_EQ(warning.error, EIO);
    EXPECT_EQ(warning.operation, IoOperation::Sync);
    EXPECT_EQ(read("db.txt"), "new\n");
}

// The list of attributes or a value that grows between the two calls that
// read it (ERANGE) is read again.
TEST_F(SaveFaultTest, AttributesThatGrowWhileReadAreReadAgain) {
    put("db.txt", "old\n");
    if (::setxattr(at("db.txt").c_str(), "user.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
    }
    faults::failCall(Call::ListAttributes, 1, ERANGE);
    faults::failCall(Call::GetAttribute, 1, ERANGE);
    Route route = Route::None;
    ASSERT_TRUE(succeeded(save({"new"}, &route)));
    EXPECT_EQ(route, Route::Replace);
    char value[8] = {};
    EXPECT_EQ(::getxattr(at("db.txt").c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
    // Another failure to read them leaves the file to be written in place.
    faults::reset();
    const ino_t before = inodeOf("db.txt");
    faults::failCall(Call::GetAttribute, 1, EIO);
    ASSERT_TRUE(succeeded(save({"newer"}, &route)));
    EXPECT_EQ(route, Route::InPlace);
    EXPECT_EQ(inodeOf("db.txt"), before);
    EXPECT_EQ(read("db.txt"), "newer\n");
}

// An interrupted write is made again.
TEST_F(SaveFaultTest, InterruptedWritesAreMadeAgain) {
    put("db.txt", "old\n");
    faults::failCall(Call::Write, 1, EINTR);
    const std::vector<std::string> text = longText();
    ASSERT_TRUE(succeeded(save(text)));
    EXPECT_TRUE(read("db.txt") == joined(text));
    ASSERT_EQ(::link(at("db.txt").c_str(), at("other.txt").c_str()), 0);
    faults::failCall(Call::Write, 1, EINTR);
    ASSERT_TRUE(succeeded(save({"new"})));
    EXPECT_EQ(read("other.txt"), "new\n");
}

// The engine's SAVE of no name writes savefile.txt in the working directory,
// with every line of the history.
TEST_F(SaveFaultTest, SaveWithoutANameWritesSavefile) {
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
    std::ostringstream shown;
    OutputRedirect redirect(shown);
    DBEngine engine;
    engine.storeCommands("CREATE TABLE T ( a INTEGER ) ;");
    engine.storeCommands("SHOW T ;");
    engine.save();
    EXPECT_FALSE(engine.lastSaveFailed());
    EXPECT_EQ(read("savefile.txt"), "CREATE TABLE T ( a INTEGER ) ;\nSHOW T ;\n");
    // A failure is the engine's failed SAVE, said on standard error.
    faults::failCall(Call::Sync, 1, EIO);
    ::testing::internal::CaptureStderr();
    engine.save();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "dbms: cannot save savefile.txt: Input/output error\n");
    EXPECT_TRUE(engine.lastSaveFailed());
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
}

}  // namespace
}  // namespace dbms
