#pragma once

// A fresh directory under /tmp for one test, removed with all it holds when
// the test ends; entered, it is also the working directory until then. And
// the content of a file, as the tests in such a directory read it.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dbms::testing {

// Every byte of the file at path; "" when there is none.
inline std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

class ScratchDirectory {
public:
    ScratchDirectory() = default;
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        if (!previous_.empty()) {
            EXPECT_EQ(::chdir(previous_.c_str()), 0);
        }
        if (!path_.empty()) {
            EXPECT_EQ(std::system(("rm -rf '" + path_ + "'").c_str()), 0);
        }
    }

    // Makes the directory /tmp/<prefix>.XXXXXX; a fatal failure when it cannot.
    void create(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + ".XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }

    // Makes the directory and works in it until the test ends.
    void enter(const std::string& prefix) {
        ASSERT_NO_FATAL_FAILURE(create(prefix));
        char previous[4096] = {};
        ASSERT_EQ(::getcwd(previous, sizeof previous), previous);
        previous_ = previous;
        ASSERT_EQ(::chdir(path_.c_str()), 0);
    }

    const std::string& path() const { return path_; }
    std::string at(const std::string& name) const { return path_ + "/" + name; }

    // The directory's entries, sorted, each followed by a space.
    std::string entries() const {
        std::vector<std::string> names;
        DIR* listing = ::opendir(path_.c_str());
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

private:
    std::string path_;
    std::string previous_;
};

}  // namespace dbms::testing
