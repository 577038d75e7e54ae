#pragma once

// The seeded values of the benchmark generators.
#include <cstdint>
#include <string>

#include "store/detail/SplitMix.h"

namespace bench {

using dbms::splitmix;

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
