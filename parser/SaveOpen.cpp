// SAVE name ; and OPEN name ;  (the file is name followed by ".txt")
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// A database file being replayed: its identity on disk, and its canonical
// path, which stays the same when a replayed SAVE replaces the file.
struct Replaying {
    dev_t device;
    ino_t inode;
    std::string canonical;
};

// The files being replayed, outermost first. A file on it is not opened
// again: a file that opens itself, directly or through others, would be
// replayed without end, and every replay would add its lines to the history.
std::vector<Replaying> replaying;
// Set for the rest of a statement typed at the prompt once its database files
// have nested too deep or opened too many others: from then on OPEN within a
// file refuses, so that files opening one another in a lattice end.
bool nestingExhausted = false;
std::size_t nestedOpens = 0;

class ReplayGuard {
public:
    explicit ReplayGuard(Replaying file) { replaying.push_back(std::move(file)); }
    ~ReplayGuard() { replaying.pop_back(); }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;
};

Replaying identify(int fd, const std::string& path) {
    Replaying file{0, 0, {}};
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        file.device = status.st_dev;
        file.inode = status.st_ino;
    }
    std::error_code error;
    file.canonical = std::filesystem::canonical(path, error).string();
    return file;
}

bool isReplaying(const Replaying& file) {
    return std::any_of(replaying.begin(), replaying.end(), [&](const Replaying& open) {
        return (open.device == file.device && open.inode == file.inode) ||
               (!file.canonical.empty() && open.canonical == file.canonical);
    });
}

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
    engine.save(std::string(tokens.front()));
    tokens.popFront();
    return tokens;
}

TokenList openCMD(TokenList tokens, DBEngine& engine) {
    checkTokenCount(tokens);
    const std::string path = std::string(tokens.front()) + ".txt";
    if (replaying.empty()) {
        nestingExhausted = false;
        nestedOpens = 0;
    }
    if (replaying.size() >= kMaxOpenDepth) {
        out() << "Failure to open: " << path << " would nest database files more than " << kMaxOpenDepth
              << " deep.\n";
        nestingExhausted = true;
        return tokens;
    }
    if (!replaying.empty() && ++nestedOpens > kMaxNestedOpens) nestingExhausted = true;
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
    Replaying identity = identify(file.get(), path);
    if (isReplaying(identity)) {
        out() << "Failure to open: " << path << " opens itself again, directly or through other files.\n";
        return tokens;
    }
    ReplayGuard guard(std::move(identity));
    LineReader reader(file.get());
    std::string_view line;
    while (reader.nextLine(line)) {
        parseLine(line, engine);
    }
    if (reader.error() != 0) {
        reportError("cannot read " + path + ": " + std::strerror(reader.error()));
    }
    return tokens;
}

}  // namespace dbms
