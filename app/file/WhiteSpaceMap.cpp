#include "app/file/WhiteSpaceMap.h"

#include <algorithm>
#include <utility>

#include "store/detail/WhiteSpace.h"

namespace dbms {
namespace {

// Runs parallel to kCharacters: one index serves the name, the character and its text, so the
// order must agree.
constexpr std::array<std::string_view, WhiteSpaceMap::kCharacters.size()> kNames = {"blank", "tab", "newline", "cr"};

// Gives kCharacters.size() for a character outside the four, which callers must test before
// indexing.
std::size_t indexOf(char c) {
    const auto* at = std::ranges::find(WhiteSpaceMap::kCharacters, c);
    return static_cast<std::size_t>(at - WhiteSpaceMap::kCharacters.begin());
}

}  // namespace

std::string_view WhiteSpaceMap::nameOf(char c) {
    const std::size_t k = indexOf(c);
    return k < kNames.size() ? kNames[k] : "";
}

std::string WhiteSpaceMap::read(std::string_view list) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // After the last item the list becomes empty and ends the loop, so "tab=T," passes, while
        // ",tab=T" fails on its empty first item.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t equals = item.find('=');
        const auto* name = std::ranges::find(kNames, item.substr(0, equals));
        if (equals == std::string_view::npos || name == kNames.end()) {
            // Items before the refused one stay set.
            return "--map takes blank=TEXT, tab=TEXT, newline=TEXT and cr=TEXT, separated by commas, not \"" +
                   std::string(item) + "\"";
        }
        set(kCharacters[static_cast<std::size_t>(name - kNames.begin())], std::string(item.substr(equals + 1)));
    }
    return "";
}

void WhiteSpaceMap::set(char c, std::string text) {
    const std::size_t k = indexOf(c);
    if (k == kCharacters.size()) return;
    texts_[k] = std::move(text);
    // Rebuilt from nothing, as two texts may share a first byte and clearing the old text's flag
    // alone could lose the other's.
    mapped_.fill(false);
    begins_.fill(false);
    any_ = false;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (texts_[i].empty()) continue;
        any_ = true;
        mapped_[static_cast<unsigned char>(kCharacters[i])] = true;
        begins_[static_cast<unsigned char>(texts_[i].front())] = true;
    }
}

const std::string& WhiteSpaceMap::textOf(char c) const {
    static const std::string kNone;
    const std::size_t k = indexOf(c);
    return k < texts_.size() ? texts_[k] : kNone;
}

std::string WhiteSpaceMap::whyUnusable() const {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const std::string& text = texts_[i];
        if (text.empty()) continue;
        const bool plain =
            std::ranges::none_of(text, [](char c) { return c == '\0' || c == '"' || c == ',' || isWhiteSpace(c); });
        if (!plain)
            return "the text of " + std::string(kNames[i]) + " holds white space, a NUL, a comma or a double quote";
        for (std::size_t j = 0; j < i; ++j) {
            if (texts_[j] == text) return std::string(kNames[j]) + " and " + std::string(kNames[i]) + " have one text";
        }
    }
    return "";
}

std::string WhiteSpaceMap::encode(std::string_view value) const {
    std::string encoded;
    encoded.reserve(value.size() + 8);
    for (char c : value) {
        if (maps(c)) {
            encoded += textOf(c);
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string WhiteSpaceMap::decode(std::string_view value) const {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t longest = 0;
        char found = 0;
        if (beginsText(value[i])) {
            // With "_" for blank and "__" for tab, "___" gives a tab, then a blank.
            for (std::size_t k = 0; k < texts_.size(); ++k) {
                const std::string& text = texts_[k];
                if (!text.empty() && text.size() > longest && value.substr(i).starts_with(text)) {
                    longest = text.size();
                    found = kCharacters[k];
                }
            }
        }
        if (longest == 0) {
            decoded += value[i++];
        } else {
            decoded += found;
            i += longest;
        }
    }
    return decoded;
}

}  // namespace dbms
