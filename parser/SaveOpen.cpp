// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "parser/LineReader.h"
#include "parser/Parser.h"
#include "store/Output.h"

namespace dbms {
namespace {

// How deep database files may open one another before OPEN refuses.
constexpr std::size_t kMaxOpenDepth = 100;
// How many database files one statement typed at the prompt may open from
// within database files, in all.
constexpr std::size_t kMaxNestedOpens = 10000;

// How many database files are being replayed, one inside another.
std::size_t openDepth = 0;
// Set for the rest of a statement typed at the prompt once its database files
// have nested too deep or opened too many others: from then on OPEN within a
// file refuses, so that a file that opens itself more than once, or files
// that open one another in a lattice, end instead of replaying without end.
bool nestingExhausted = false;
std::size_t nestedOpens = 0;

class DepthGuard {
public:
    DepthGuard() { ++openDepth; }
    ~DepthGuard() { --openDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void checkTokenCount(const TokenList& tokens) {
    if (tokens.size() > 2) out() << "Syntax error!\n";
}

}  // namespace

TokenList saveCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens);
    engine.save(tokens.front());
    tokens.popFront();
    return tokens;
}

TokenList openCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens);
    const std::string path = tokens.front() + ".txt";
    if (openDepth == 0) {
        nestingExhausted = false;
        nestedOpens = 0;
    }
    if (openDepth >= kMaxOpenDepth) {
        out() << "Failure to open: " << path << " would nest database files more than " << kMaxOpenDepth
              << " deep.\n";
        nestingExhausted = true;
        return tokens;
    }
    if (openDepth > 0 && ++nestedOpens > kMaxNestedOpens) nestingExhausted = true;
    if (nestingExhausted) {
        out() << "Failure to open: " << path
              << ": the database files of this statement already open one another too deep or too often.\n";
        return tokens;
    }
    // A name with a NUL byte names no file: the system would read it only up to the NUL.
    const bool nameable = path.find('\0') == std::string::npos;
    FileDescriptor file(nameable ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (file.get() < 0) {
        const int error = nameable ? errno : EINVAL;
        reportError("cannot open " + path + ": " + std::strerror(error));
        return tokens;
    }
    DepthGuard depth;
    LineReader reader(file.get());
    std::string line;
    while (reader.nextLine(line)) {
        parse(std::move(line), engine);
    }
    if (reader.error() != 0) {
        reportError("cannot read " + path + ": " + std::strerror(reader.error()));
    }
    return tokens;
}

}  // namespace dbms
