#include "store/CommandHistory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dbms {
namespace {

// The size of a block of lines; a longer line has a block of its own.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

void CommandHistory::append(std::string_view line) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < line.size()) {
        std::size_t capacity = std::max(kBlockBytes, line.size());
        if (capacity >= (std::size_t{1} << kOffsetBits)) throw std::bad_alloc();
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(16, 2 * blocks_.size()));
        // Written only as lines arrive: the pages of a block are touched as it fills.
        // Written only as lines arrive, so that its pages are touched as it fills.
        blocks_.push_back(Block{std::unique_ptr<char[]>(new char[capacity + kReadableAfter]), 0, capacity});
    }
    Block& block = blocks_.back();
    if (!line.empty()) std::memcpy(block.text.get() + block.used, line.data(), line.size());
    // What may be read past the line is set, until the next line overwrites it.
    std::memset(block.text.get() + block.used + line.size(), 0, kReadableAfter);
    // The line counts once its start is recorded, the last step that can fail.
    starts_.push_back((uint64_t{blocks_.size() - 1} << kOffsetBits) | block.used);
    block.used += line.size();
}

bool operator==(const CommandHistory& history, const std::vector<std::string>& lines) {
    return history.size() == lines.size() && std::equal(lines.begin(), lines.end(), history.begin());
}

}  // namespace dbms
