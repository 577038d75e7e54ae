#include "store/detail/CommandHistory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "store/io/MemoryLimit.h"

namespace dbms {
namespace {

// The size of a block of lines, whose offsets fit in 16 bits; a longer line
// has a block of its own.
constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

}  // namespace

std::string_view CommandHistory::appendSlowly(std::string_view line) {
    // A typed statement is recorded also when memory is full, so that it can give memory back.
    const memory_limit::StatementHeadroom headroom;
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < line.size() ||
        blocks_.back().used > kMaxStart) {
        std::size_t capacity = std::max(kBlockBytes, line.size());
        if (capacity > SIZE_MAX - kReadableAfter) throw std::bad_alloc();
        // Room in both arrays before either grows, so that a failure changes nothing.
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(16, 2 * blocks_.size()));
        if (firstLines_.size() == firstLines_.capacity()) {
            firstLines_.reserve(std::max<std::size_t>(16, 2 * firstLines_.size()));
        }
        // Written only as lines arrive, so that its pages are touched as it fills.
        const std::size_t bytes = capacity + kReadableAfter;
        std::unique_ptr<char[], TextRelease> text(static_cast<char*>(
                                                      block_memory::allocate(bytes, block_memory::Fill::AsUsed)),
                                                  TextRelease{bytes});
        blocks_.push_back(Block{std::move(text), 0, capacity});
        firstLines_.push_back(starts_.size());
    }
    const std::size_t block = blocks_.size() - 1;
    Block& last = blocks_.back();
    if ((starts_.size() & kChunkMask) == 0) chunkBlocks_.push_back(block);
    // The line counts once its start is recorded, the last step that can fail.
    try {
        starts_.push_back(static_cast<uint16_t>(last.used));
    } catch (...) {
        if ((starts_.size() & kChunkMask) == 0) chunkBlocks_.pop_back();
        throw;
    }
    char* to = last.text.get() + last.used;
    if (!line.empty()) std::memcpy(to, line.data(), line.size());
    // What may be read past the line is set, until the next line overwrites it.
    std::memset(to + line.size(), 0, kReadableAfter);
    last.used += line.size();
    noteRoom(last);
    return {to, line.size()};
}

void CommandHistory::truncate(std::size_t count) noexcept {
    if (count >= size()) return;
    const std::size_t block = blockOf(count);
    // The blocks after the one of the first line dropped hold dropped lines only.
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, blocks_.end());
    firstLines_.resize(block + 1);
    chunkBlocks_.resize((count + kChunkMask) >> kChunkBits);
    Block& last = blocks_.back();
    last.used = starts_[count];
    starts_.truncate(count);
    std::memset(last.text.get() + last.used, 0, kReadableAfter);
    noteRoom(last);
}

}  // namespace dbms
