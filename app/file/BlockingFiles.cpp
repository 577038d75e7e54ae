#include "app/file/BlockingFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/file/TextCells.h"
#include "parser/detail/SplitTokens.h"
#include "store/io/FileDescriptor.h"

namespace dbms {
namespace {

struct Scan {
    std::set<std::string> seen;
    TokenViews tokens;
    // The files still to be scanned, each once: its canonical path and the name it was opened by.
    std::vector<std::pair<std::string, std::string>> pending;
};

// A file's text, read straight into a block that is not cleared first; empty when it cannot be read.
struct FileText {
    std::unique_ptr<char[]> block;
    std::size_t size = 0;
    std::string_view view() const { return {block.get(), size}; }
};

FileText readText(const std::string& path) {
    FileText text;
    const OpenedFile opened = openForReading(path);
    if (!opened.status.ok()) return text;
    const int fd = opened.file.get();
    struct stat status {};
    std::size_t room = ::fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    room += 1;
    text.block = std::make_unique_for_overwrite<char[]>(room);
    while (true) {
        // A file that grew since its size was taken: a block twice as large.
        if (text.size == room) {
            auto larger = std::make_unique_for_overwrite<char[]>(2 * room);
            std::memcpy(larger.get(), text.block.get(), text.size);
            text.block = std::move(larger);
            room *= 2;
        }
        const ssize_t got = ::read(fd, text.block.get() + text.size, room - text.size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.size += static_cast<std::size_t>(got);
    }
    return text;
}

// Where the next line that holds OPEN begins in text, from at; npos when none does.
std::size_t nextOpen(std::string_view text, std::size_t at) {
    // P is rarer than O in database files (INTO, FROM), and memchr finds it fast.
    for (std::size_t p = text.find('P', at + 1); p != std::string_view::npos; p = text.find('P', p + 1)) {
        if (p >= 1 && text.substr(p - 1, 4) == "OPEN") return p - 1;
    }
    return std::string_view::npos;
}

// The first OPEN line of text that names a FIFO or a device; the regular
// files it opens are left in state.pending.
std::string scanText(std::string_view text, const std::string& source, Scan& state) {
    // The text is searched for OPEN as a whole: most files hold none, and
    // their lines are neither split nor counted.
    for (std::size_t at = nextOpen(text, 0); at != std::string_view::npos; at = nextOpen(text, at + 4)) {
        const std::size_t feed = text.rfind('\n', at);
        const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        splitTokens(text.substr(begin, end - begin), state.tokens);
        if (state.tokens.size() < 3 || state.tokens[0] != "OPEN" || state.tokens[state.tokens.size() - 1] != ";")
            continue;
        const std::string path = std::string(state.tokens[1]) + ".txt";
        if (const std::string kind = blockingKind(path); !kind.empty()) {
            const auto number = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(begin), '\n');
            return "line " + std::to_string(number) + " of " + printable(source) + " opens " + printable(path) +
                   ", which is " + kind + ", not a file: the replay would wait there for ever";
        }
        std::error_code error;
        const std::string canonical = std::filesystem::canonical(path, error).string();
        if (error || !std::filesystem::is_regular_file(canonical, error) || !state.seen.insert(canonical).second)
            continue;
        state.pending.emplace_back(canonical, path);
    }
    return "";
}

// The first OPEN that reaches a FIFO or a device from text, through the files
// it opens however deep they nest (each file once, so the scan ends), without
// recursion.
std::string scan(std::string_view text, const std::string& source, Scan& state) {
    std::string found = scanText(text, source, state);
    while (found.empty() && !state.pending.empty()) {
        const auto [canonical, path] = std::move(state.pending.back());
        state.pending.pop_back();
        const FileText nested = readText(canonical);
        found = scanText(nested.view(), path, state);
    }
    return found;
}

}  // namespace

std::string blockingKind(const std::string& path) {
    struct stat status {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0) return "";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode)) return "a character device";
    if (S_ISBLK(status.st_mode)) return "a block device";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "";
}

std::string blockingOpen(std::string_view text, const std::string& source) {
    Scan state;
    return scan(text, source, state);
}

std::string blockingOpenIn(const std::string& path) {
    Scan state;
    const FileText text = readText(path);
    return scan(text.view(), path, state);
}

}  // namespace dbms
