#pragma once

// The seeded values of the benchmark generators.
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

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

// first, first + 1, ..., first + count - 1 in a random order drawn from shuffle.
inline std::vector<uint64_t> shuffled(uint64_t first, uint64_t count, uint64_t shuffle) {
    std::vector<uint64_t> rows(count);
    std::iota(rows.begin(), rows.end(), first);
    uint64_t state = shuffle;
    for (uint64_t i = count; i > 1; --i) {
        state = splitmix(state);
        std::swap(rows[i - 1], rows[state % i]);
    }
    return rows;
}

}  // namespace bench
