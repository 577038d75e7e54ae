#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dbms {

// How a value looks in a table made for people: control bytes written as
// \xNN, so that they neither move the cursor nor break the alignment.
std::string printable(std::string_view value);
// Whether value needs printable() at all.
bool hasControlBytes(std::string_view value);

// The code point of the UTF-8 sequence that begins at text[at], and its
// length in bytes; length 0 when no well-formed sequence begins there
// (overlong forms, surrogates and what lies past U+10FFFF are not).
struct DecodedCharacter {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
DecodedCharacter decodeUtf8(std::string_view text, std::size_t at);
bool isUtf8(std::string_view text);

// The columns text takes on a terminal, as the C library's wcwidth gives
// them: two for an East Asian wide character, none for a combining mark,
// one for a byte that is no UTF-8 or a character wcwidth does not know.
std::size_t displayWidth(std::string_view text);
// The length in bytes of the longest start of text, cut between
// characters, that takes at most columns columns; its width in width.
std::size_t prefixWithin(std::string_view text, std::size_t columns, std::size_t& width);

}  // namespace dbms
