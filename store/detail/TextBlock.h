#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "store/detail/GrowingArray.h"
#include "store/io/Bytes.h"

namespace dbms {

// A growing block of characters, the text of a column: a std::string without
// its small-string case and its terminator, so that appending a short value,
// the step that every INSERT takes for every value, is a few instructions.
// Copies are independent; growth doubles the room.
class TextBlock {
public:
    const char* data() const { return chars_.data(); }
    std::size_t size() const { return chars_.size(); }
    std::size_t capacity() const { return chars_.capacity(); }
    std::string_view view() const { return std::string_view(chars_.data(), chars_.size()); }

    // Makes room for count characters in all.
    void reserve(std::size_t count) { chars_.reserve(count); }
    // The same, for a block whose room is about to be written in full.
    void reserveFilled(std::size_t count) { chars_.reserveFilled(count); }
    // Appends text, which may lie within this block.
    void append(std::string_view text) {
        if (chars_.capacity() - chars_.size() < text.size()) {
            appendGrowing(text);
            return;
        }
        char* to = chars_.data() + chars_.size();
        copyBytes(to, text.data(), text.size());
        chars_.endAt(to + text.size());
    }
    void append(std::size_t count, char c);
    // Appends text of at most kShort characters that is followed by bytes
    // that may be read, up to kShort from its start, when the block has room
    // for kShort more: one fixed-size copy. Otherwise appends nothing and
    // returns false.
    static constexpr std::size_t kShort = 32;
    bool appendShort(std::string_view text) {
        if (text.size() > kShort || !hasShortRoom()) return false;
        appendShortWithinRoom(text);
        return true;
    }
    // Whether the block has room for kShort characters more.
    bool hasShortRoom() const { return chars_.capacity() - chars_.size() >= kShort; }
    // appendShort when hasShortRoom() and text is at most kShort characters.
    void appendShortWithinRoom(std::string_view text) {
        std::memcpy(chars_.data() + chars_.size(), text.data(), kShort);
        chars_.grow(text.size());
    }
    // Removes count characters from position from; later ones move down.
    void erase(std::size_t from, std::size_t count);
    // Keeps the first count characters; count must not be above size().
    void truncate(std::size_t count) { chars_.truncate(count); }
    void clear() { chars_.clear(); }
    char* begin() { return chars_.data(); }
    // Counts count characters more, which have been written in the room
    // past the end; count must not be above the room.
    void takeWritten(std::size_t count) { chars_.endAt(chars_.data() + chars_.size() + count); }

private:
    void appendGrowing(std::string_view text);

    GrowingArray<char> chars_;
};

}  // namespace dbms
