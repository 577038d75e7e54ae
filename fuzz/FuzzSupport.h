#pragma once

// What the fuzz targets share: a stream that keeps nothing, and a private
// scratch directory for a target's run, worked in for one input at a time.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/io/TextSink.h"

namespace dbms::fuzz {

// Accepts every byte and keeps none.
using DiscardBuffer = DiscardSink;

inline DiscardBuffer& discardBuffer() {
    static DiscardBuffer buffer;
    return buffer;
}

inline std::ostream& discardStream() {
    static std::ostream stream(&discardBuffer());
    return stream;
}

// A stream buffer that hands every byte written to it to add(), one at a time.
class ByteSink : public TextSink {
protected:
    virtual void add(char c) = 0;
    void take(std::string_view text) override {
        for (const char c : text) add(c);
    }
};

// Removes, when the process exits, each directory made by makeScratchDirectory;
// a child forked from it that calls exit leaves them to the process.
inline void removeAtExit(const std::string& directory) {
    static std::vector<std::string> made;
    static pid_t owner = 0;
    if (made.empty()) {
        owner = ::getpid();
        std::atexit([] {
            if (::getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& path : made) std::filesystem::remove_all(path, ignored);
        });
    }
    made.push_back(directory);
}

// A new directory whose name begins with prefix, removed with what it holds
// when the process exits (not after a crash, whose input may need it), in /dev/shm where the
// machine has it (memory: no fsync, open or unlink waits on a disk, and the
// targets that save spend most of their time there otherwise), else under
// TMPDIR (or /tmp); ends the process, saying why, when none can be made.
inline std::string makeScratchDirectory(const char* prefix) {
    std::string pattern = "/dev/shm/" + std::string(prefix) + ".XXXXXX";
    if (::access("/dev/shm", W_OK | X_OK) != 0 || ::mkdtemp(pattern.data()) == nullptr) {
        const char* temporary = std::getenv("TMPDIR");
        pattern =
            std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/" + prefix + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("dbms fuzz: cannot make a scratch directory");
            std::exit(1);
        }
    }
    removeAtExit(pattern);
    return pattern;
}

// Makes directory the working directory while it lives, and the one it found
// again afterwards: libFuzzer reads and writes its own files by paths relative
// to where it started, so the input under test alone runs elsewhere.
class WorkingIn {
public:
    explicit WorkingIn(const std::string& directory) : started_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (started_ < 0 || ::chdir(directory.c_str()) != 0) std::abort();
    }
    ~WorkingIn() {
        if (::fchdir(started_) != 0) std::abort();
        ::close(started_);
    }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;

private:
    int started_;
};

// Removes every file of the working directory (it holds no directories).
inline void emptyWorkingDirectory() {
    DIR* directory = ::opendir(".");
    if (directory == nullptr) std::abort();
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink(name.c_str());
    }
    ::closedir(directory);
}

}  // namespace dbms::fuzz
