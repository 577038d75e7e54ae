#pragma once

namespace dbms {

// White space as statements are split into tokens: blank, tab, line feed,
// vertical tab, form feed, carriage return. parser/detail/SpaceBits.h tests the same
// bytes many at a time.
constexpr bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace dbms
