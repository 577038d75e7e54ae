#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// The command history: every statement line received, in order. The lines
// lie end to end in large blocks of text, with the start of each line in one
// array, so that a line costs no allocation of its own. A block, once made,
// never moves: a view of a stored line stays valid for the life of the
// history, also while later lines are appended (as OPEN does while its own
// statement's tokens are in use). Every stored line is followed by at least
// kReadableAfter bytes that may be read (not belonging to it), so that the
// tokenizer can read a line in whole blocks.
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

    static constexpr std::size_t kReadableAfter = 64;

    // Appends a copy of the line.
    void append(std::string_view line);

    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    // The line at index, which must be below size().
    std::string_view operator[](std::size_t index) const {
        const uint64_t start = starts_[index];
        const std::size_t block = start >> kOffsetBits;
        const std::size_t offset = start & kOffsetMask;
        std::size_t end = blocks_[block].used;
        if (index + 1 < starts_.size() && (starts_[index + 1] >> kOffsetBits) == block) {
            end = starts_[index + 1] & kOffsetMask;
        }
        return std::string_view(blocks_[block].text.get() + offset, end - offset);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    friend bool operator==(const CommandHistory& history, const std::vector<std::string>& lines);

private:
    struct Block {
        std::unique_ptr<char[]> text;
        std::size_t used;
        std::size_t capacity;
    };
    // A line's start: its block in the high bits, its offset in the low ones.
    static constexpr int kOffsetBits = 40;
    static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;

    std::vector<Block> blocks_;
    std::vector<uint64_t> starts_;
};

}  // namespace dbms
