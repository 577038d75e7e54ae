#include "app/file/BlockingFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "app/file/TextCells.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/SplitTokens.h"

namespace dbms {
namespace {

struct Scan {
    std::set<std::string> seen;
    TokenViews tokens;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

std::string scan(std::string_view text, const std::string& source, std::size_t depth, Scan& state) {
    if (depth >= ReplayGuard::kMaxOpenDepth) return "";
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        // Most lines hold no OPEN, and are passed over without a split.
        if (line.find("OPEN") == std::string_view::npos) continue;
        splitTokens(line, state.tokens);
        if (state.tokens.size() < 3 || state.tokens[0] != "OPEN" || state.tokens[state.tokens.size() - 1] != ";")
            continue;
        const std::string path = std::string(state.tokens[1]) + ".txt";
        if (const std::string kind = blockingKind(path); !kind.empty()) {
            return "line " + std::to_string(number) + " of " + printable(source) + " opens " + printable(path) +
                   ", which is " + kind + ", not a file: the replay would wait there for ever";
        }
        std::error_code error;
        const std::string canonical = std::filesystem::canonical(path, error).string();
        if (error || !std::filesystem::is_regular_file(canonical, error) || !state.seen.insert(canonical).second)
            continue;
        if (std::string found = scan(readText(canonical), path, depth + 1, state); !found.empty()) return found;
    }
    return "";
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
    return scan(text, source, 0, state);
}

}  // namespace dbms
