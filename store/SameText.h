#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace dbms {

// Whether two texts are equal. Inline, and without a call for texts of up to
// 16 bytes (keywords, names, most values), which statements compare several
// times each.
inline bool sameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    auto differ = [&](auto width) {
        using Word = decltype(width);
        Word p, q, r, s;
        std::memcpy(&p, x, sizeof p);
        std::memcpy(&q, y, sizeof q);
        std::memcpy(&r, x + n - sizeof r, sizeof r);
        std::memcpy(&s, y + n - sizeof s, sizeof s);
        return ((p ^ q) | (r ^ s)) != 0;
    };
    if (n >= 8) return n <= 16 ? !differ(uint64_t{}) : std::memcmp(x, y, n) == 0;
    if (n >= 4) return !differ(uint32_t{});
    if (n == 0) return true;
    return x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1];
}

}  // namespace dbms
