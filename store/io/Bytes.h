#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dbms {

// Copies count bytes between places that do not overlap; counts of up to 128,
// the common case (values, names, echoes, prompts, statement lines), without a call.
inline void copyBytes(char* to, const char* from, std::size_t count) {
    // The first and the last kWidth bytes, which overlap: two copies of a
    // size known at compile time, which leave nothing on the stack.
    auto ends = [&](auto width) {
        constexpr std::size_t kWidth = sizeof width;
        std::memcpy(to, from, kWidth);
        std::memcpy(to + count - kWidth, from + count - kWidth, kWidth);
    };
    struct Bytes16 {
        char bytes[16];
    };
    struct Bytes32 {
        char bytes[32];
    };
    struct Bytes64 {
        char bytes[64];
    };
    if (count > 128) {
        std::memcpy(to, from, count);
    } else if (count > 64) {
        ends(Bytes64{});
    } else if (count > 32) {
        ends(Bytes32{});
    } else if (count > 16) {
        ends(Bytes16{});
    } else if (count >= 8) {
        ends(uint64_t{});
    } else if (count >= 4) {
        ends(uint32_t{});
    } else if (count != 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Whether two texts are equal. Inline, and without a call for texts of up to
// 32 bytes (keywords, names, most values), which statements compare several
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
    if (n >= 8) {
        if (n <= 16) return !differ(uint64_t{});
        if (n > 32) return std::memcmp(x, y, n) == 0;
        // The first and the last 16 bytes, which overlap for fewer than 32.
        uint64_t p[2], q[2], r[2], t[2];
        std::memcpy(p, x, sizeof p);
        std::memcpy(q, y, sizeof q);
        std::memcpy(r, x + n - sizeof r, sizeof r);
        std::memcpy(t, y + n - sizeof t, sizeof t);
        return ((p[0] ^ q[0]) | (p[1] ^ q[1]) | (r[0] ^ t[0]) | (r[1] ^ t[1])) == 0;
    }
    if (n >= 4) return !differ(uint32_t{});
    if (n == 0) return true;
    return x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1];
}

}  // namespace dbms
