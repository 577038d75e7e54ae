#pragma once

// What the fuzz targets share: a stream that keeps nothing, and a private
// scratch directory for a target's run, worked in for one input at a time.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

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

// A new directory under TMPDIR (or /tmp) whose name begins with prefix; ends
// the process, saying why, when none can be made.
inline std::string makeScratchDirectory(const char* prefix) {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("dbms fuzz: cannot make a scratch directory");
        std::exit(1);
    }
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
