// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "parser/LineReader.h"
#include "parser/Parser.h"
#include "store/Output.h"

namespace dbms {
namespace {

// How deep database files may open one another before OPEN refuses.
constexpr int kMaxOpenDepth = 100;
int openDepth = 0;

class OpenDepthGuard {
public:
    OpenDepthGuard() { ++openDepth; }
    ~OpenDepthGuard() { --openDepth; }
    OpenDepthGuard(const OpenDepthGuard&) = delete;
    OpenDepthGuard& operator=(const OpenDepthGuard&) = delete;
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
    if (openDepth >= kMaxOpenDepth) {
        out() << "Failure to open: " << path << " would nest database files more than " << kMaxOpenDepth
              << " deep.\n";
        return tokens;
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        reportError("cannot open " + path + ": " + std::strerror(errno));
        return tokens;
    }
    OpenDepthGuard depth;
    LineReader reader(file.get());
    std::string line;
    while (reader.nextLine(line)) parse(line, engine);
    if (reader.error() != 0) {
        reportError("cannot read " + path + ": " + std::strerror(reader.error()));
    }
    return tokens;
}

}  // namespace dbms
