#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/detail/BlockMemory.h"
#include "store/detail/GrowingArray.h"
#include "store/detail/LinePadding.h"
#include "store/io/Bytes.h"

namespace dbms {

// The command history: every statement line received, in order. The lines
// lie end to end in large blocks of text, with the offset of each line within
// its block in one array of 16-bit offsets and the number of the first line of
// each block in another, so that a line costs no allocation of its own and
// two bytes beside its text. A block holds 64 KiB of lines, or one longer
// line. A block, once made, never moves: a view of a stored line stays valid
// for the life of the history, also while later lines are appended (as OPEN
// does while its own statement's tokens are in use). Every stored line is
// followed by at least kReadableAfter bytes that may be read (not belonging to
// it), so that the tokenizer can read a line in whole blocks.
class CommandHistory {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const CommandHistory* history, std::size_t index) : history_(history), index_(index) {}
        std::string_view operator*() const { return (*history_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const CommandHistory* history_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    static constexpr std::size_t kReadableAfter = kLinePadding;

    CommandHistory() = default;
    ~CommandHistory() = default;
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;
    // A history moved from holds no lines and no room: the room it kept
    // belongs to the blocks that moved.
    CommandHistory(CommandHistory&& other) noexcept
        : blocks_(std::move(other.blocks_)),
          firstLines_(std::move(other.firstLines_)),
          chunkBlocks_(std::move(other.chunkBlocks_)),
          starts_(std::move(other.starts_)),
          roomLimit_(std::exchange(other.roomLimit_, 0)) {
        other.clearMovedFrom();
    }
    CommandHistory& operator=(CommandHistory&& other) noexcept {
        if (this != &other) {
            blocks_ = std::move(other.blocks_);
            firstLines_ = std::move(other.firstLines_);
            chunkBlocks_ = std::move(other.chunkBlocks_);
            starts_ = std::move(other.starts_);
            roomLimit_ = std::exchange(other.roomLimit_, 0);
            other.clearMovedFrom();
        }
        return *this;
    }

    // Appends a copy of the line and gives the copy. Inline for a line that
    // fits in the last block and does not start a chunk: the step that every
    // statement takes. A line that a reader put into room() already is not
    // copied again.
    std::string_view append(std::string_view line) {
        if (line.size() < roomLimit_) {
            Block& last = blocks_.back();
            const std::size_t used = last.used;
            starts_.appendWithinRoom(static_cast<uint16_t>(used));
            char* to = last.text.get() + used;
            if (line.data() != to) copyBytes(to, line.data(), line.size());
            // What may be read past the line is set, until the next line overwrites it.
            std::memset(to + line.size(), 0, kReadableAfter);
            last.used = used + line.size();
            noteRoom(last);
            return {to, line.size()};
        }
        return appendSlowly(line);
    }

    // Where the next line would be copied, when append takes it without
    // allocating: a reader may put the line there itself and then append the
    // view of it. Empty otherwise. What lies there is not part of the history,
    // and kReadableAfter bytes past its end may be written too.
    std::span<char> room() {
        if (roomLimit_ == 0) return {};
        Block& last = blocks_.back();
        return {last.text.get() + last.used, roomLimit_ - 1};
    }

    // Drops every line from index count on, as if they had never come; views
    // of the lines kept stay valid. Allocates nothing.
    void truncate(std::size_t count) noexcept;

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    // The line at index, which must be below size().
    std::string_view operator[](std::size_t index) const {
        const std::size_t block = blockOf(index);
        const std::size_t offset = starts_[index];
        const std::size_t next = index + 1;
        const std::size_t end = next < linesBefore(block + 1) ? starts_[next] : blocks_[block].used;
        return std::string_view(blocks_[block].text.get() + offset, end - offset);
    }
    // The last line, which the parser reads once it is stored.
    std::string_view back() const {
        const Block& last = blocks_.back();
        if (firstLines_.back() >= size()) return (*this)[size() - 1];
        const std::size_t offset = starts_.back();
        return std::string_view(last.text.get() + offset, last.used - offset);
    }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // A block's text is counted against the memory limit (store/detail/BlockMemory.h).
    struct TextRelease {
        std::size_t bytes = 0;
        void operator()(char* text) const noexcept { block_memory::release(text, bytes); }
    };
    struct Block {
        std::unique_ptr<char[], TextRelease> text;
        std::size_t used;
        std::size_t capacity;
    };
    // The lines are numbered in chunks of 2^kChunkBits; for each chunk, the
    // block of its first line. A chunk's lines lie in that block and the
    // blocks after it up to the block of the next chunk's first line (a
    // block holds a line at least), so that the block of any line is found
    // among a few, and among one or two in the usual case.
    static constexpr int kChunkBits = 9;
    static constexpr std::size_t kChunkMask = (std::size_t{1} << kChunkBits) - 1;
    // A line starts at an offset of at most this within its block.
    static constexpr std::size_t kMaxStart = UINT16_MAX;

    std::string_view appendSlowly(std::string_view line);
    // Leaves a history moved from empty, whatever its members' moves left.
    void clearMovedFrom() noexcept {
        blocks_.clear();
        firstLines_.clear();
        chunkBlocks_.clear();
        starts_.clear();
    }
    // Sets roomLimit_ for the next line, once last, the last block, holds the line before it.
    void noteRoom(const Block& last) {
        const std::size_t index = starts_.size();
        const bool fits = (index & kChunkMask) != 0 && index < starts_.capacity() && last.used <= kMaxStart;
        roomLimit_ = fits ? last.capacity - last.used + 1 : 0;
    }

    // The number of lines in the blocks before block; size() past the last one.
    std::size_t linesBefore(std::size_t block) const {
        return block < firstLines_.size() ? firstLines_[block] : starts_.size();
    }
    std::size_t blockOf(std::size_t index) const {
        const std::size_t chunk = index >> kChunkBits;
        std::size_t low = chunkBlocks_[chunk];
        std::size_t high = chunk + 1 < chunkBlocks_.size() ? chunkBlocks_[chunk + 1] : blocks_.size() - 1;
        // The last block of [low, high] whose first line is at most index.
        while (low < high) {
            const std::size_t middle = low + (high - low + 1) / 2;
            if (firstLines_[middle] <= index) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low;
    }

    std::vector<Block> blocks_;
    // The number of the first line of each block.
    std::vector<std::size_t> firstLines_;
    std::vector<std::size_t> chunkBlocks_;
    // The offset of each line within its block.
    GrowingArray<uint16_t> starts_;
    // One more than the longest next line that append takes in the last
    // block without allocating (at a new chunk, or with the offsets full, it
    // allocates); 0 when none.
    std::size_t roomLimit_ = 0;
};

}  // namespace dbms
