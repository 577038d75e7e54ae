#pragma once

#include <cstddef>
#include <string_view>

namespace dbms {

// How INSERT reads a value that is not an INTEGER: the text strictly between
// the first character of token and its last double quote; everything after
// the first character when there is no other double quote. Both INSERT
// readers (the plain form and the token list) take values through it, so
// that they cannot store a value differently.
inline std::string_view unquoted(std::string_view token) {
    if (token.size() >= 2 && token.back() == '"') return std::string_view(token.data() + 1, token.size() - 2);
    const std::size_t last = token.rfind('"');
    if (last == 0 || last == std::string_view::npos) return token.substr(1);
    return token.substr(1, last - 1);
}

}  // namespace dbms
