#pragma once

// The seeded values of the benchmark generators.
#include <cstdint>
#include <string>

#include "store/io/SplitMix.h"

namespace bench {

using dbms::splitmix;

// The state that row `row` of the relation numbered `table` starts from: every
// generator makes the same rows from the same seed.
inline uint64_t rowState(uint64_t seed, uint64_t table, uint64_t row) {
    return splitmix(seed ^ splitmix(table * 0x100000001b3ULL + row));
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
