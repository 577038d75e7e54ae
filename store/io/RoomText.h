#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

#include "store/io/Messages.h"

namespace dbms {

// A text built in room set aside beforehand, for the messages written when
// memory has run out: nothing here allocates. What does not fit is left out
// whole and marks the text cut, so that a caller can fall back on a shorter
// message rather than write a torn one.
class RoomText {
public:
    RoomText(char* room, std::size_t size) noexcept : room_(room), size_(size) {}

    // The text of id with its placeholders filled by words (as fillText fills it).
    void fill(Message id, Words words) noexcept {
        const std::string_view pattern = textOf(id);
        const std::size_t length = fillTo(pattern, words, nullptr);
        if (length > size_ - used_) {
            cut_ = true;
            return;
        }
        fillTo(pattern, words, room_ + used_);
        used_ += length;
    }

    std::string_view view() const noexcept { return {room_, used_}; }
    bool cut() const noexcept { return cut_; }

private:
    char* room_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool cut_ = false;
};

// A number as RoomText writes it, in room of its own.
class NumberText {
public:
    explicit NumberText(std::size_t number) noexcept {
        const auto [end, error] = std::to_chars(digits_, digits_ + sizeof digits_, number);
        length_ = error == std::errc() ? static_cast<std::size_t>(end - digits_) : 0;
    }
    std::string_view view() const noexcept { return {digits_, length_}; }

private:
    char digits_[24];
    std::size_t length_ = 0;
};

}  // namespace dbms
