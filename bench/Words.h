#pragma once

// The seeded values of the benchmark generators.
#include <cstdint>
#include <string>

namespace bench {

inline uint64_t splitmix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A word of 4 to 20 lower-case letters; advances state.
inline std::string word(uint64_t& state) {
    state = splitmix(state);
    std::string text(4 + state % 17, 'a');
    for (char& c : text) {
        state = splitmix(state);
        c = static_cast<char>('a' + state % 26);
    }
    return text;
}

}  // namespace bench
