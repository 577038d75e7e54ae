#pragma once

#include <algorithm>
#include <string_view>

namespace dbms {

// White space as statements are split into tokens: blank, tab, line feed,
// vertical tab, form feed, carriage return. store/io/ByteScan.h tests the same
// bytes many at a time.
constexpr bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether line holds a token: a byte that is not white space.
constexpr bool holdsToken(std::string_view line) {
    return !std::ranges::all_of(line, [](char c) { return isWhiteSpace(c); });
}

}  // namespace dbms
