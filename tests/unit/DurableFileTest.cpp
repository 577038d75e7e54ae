// The routes DurableFile takes, and what each leaves on disk.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "store/io/DurableFile.h"

namespace dbms {
namespace {

using Route = DurableFile::Route;

class DurableFileTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/dbms-durable.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + directory_ + "'").c_str()), 0); }

    std::string at(const std::string& name) const { return directory_ + "/" + name; }

    void put(const std::string& name, const std::string& text) const {
        std::ofstream(at(name), std::ios::binary) << text;
    }

    std::string read(const std::string& name) const {
        std::ifstream file(at(name), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The directory's entries, sorted, as one string.
    std::string entries() const {
        std::vector<std::string> names;
        DIR* listing = ::opendir(directory_.c_str());
        while (const dirent* entry = ::readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(listing);
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) text += name + " ";
        return text;
    }

protected:
    std::string directory_;
};

TEST_F(DurableFileTest, EachKindOfTargetTakesItsRoute) {
    struct Case {
        const char* what;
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
             t.put("made.txt", "old\n");
             ASSERT_EQ(::link(t.at("made.txt").c_str(), t.at("db.txt").c_str()), 0);
         },
         Route::InPlace, "db.txt made.txt "},
        {"a link to a device", [](DurableFileTest& t) { ASSERT_EQ(::symlink("/dev/null", t.at("db.txt").c_str()), 0); },
         Route::Stream, "db.txt "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + directory_ + "'/* '" + directory_ + "'/.[!.]*").c_str()), 0);
        c.make(*this);
        DurableFile file(at("db.txt"));
        ASSERT_TRUE(file.open()) << file.error();
        EXPECT_EQ(file.route(), c.route);
        file.writeLine("CREATE TABLE T ( a INTEGER ) ;");
        file.writeLine("");
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_EQ(entries(), c.entriesAfter);
        if (c.route != Route::Stream) {
            EXPECT_EQ(read("db.txt"), "CREATE TABLE T ( a INTEGER ) ;\n\n");
        }
    }
}

TEST_F(DurableFileTest, NothingChangesUntilCommit) {
    put("db.txt", "old\n");
    {
        DurableFile file(at("db.txt"));
        ASSERT_TRUE(file.open());
        file.writeLine(std::string(3 << 20, 'x'));  // past one block, so some of it is written
        EXPECT_EQ(read("db.txt"), "old\n");
    }
    EXPECT_EQ(read("db.txt"), "old\n");
    EXPECT_EQ(entries(), "db.txt ");
    {
        DurableFile file(at("new.txt"));
        ASSERT_TRUE(file.open());
        file.writeLine("text");
    }
    EXPECT_EQ(entries(), "db.txt ");
}

TEST_F(DurableFileTest, FailsWhereAnOpenForWritingWouldWithItsReason) {
    ASSERT_EQ(::mkdir(at("dir.txt").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("loop.txt", at("loop.txt").c_str()), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {at("dir.txt"), "Is a directory"},
        {at("missing/db.txt"), "No such file or directory"},
        {at("loop.txt"), "Too many levels of symbolic links"},
        {at(std::string(252, 'n') + ".txt"), "File name too long"},
        {at("nul") + std::string(1, '\0') + ".txt", "Invalid argument"},
    };
    for (const auto& [path, reason] : cases) {
        DurableFile file(path);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.error(), reason);
        EXPECT_EQ(file.route(), Route::None);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(entries(), "dir.txt loop.txt ");
}

TEST_F(DurableFileTest, KeepsModeAndNames) {
    put("db.txt", "old\n");
    ASSERT_EQ(::chmod(at("db.txt").c_str(), 0640), 0);
    DurableFile file(at("db.txt"));
    ASSERT_TRUE(file.open());
    file.writeLine("new");
    ASSERT_TRUE(file.commit());
    struct stat status {};
    ASSERT_EQ(::stat(at("db.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(read("db.txt"), "new\n");
}

}  // namespace
}  // namespace dbms
