#pragma once

#include <cstdint>

namespace dbms {

// One step of the SplitMix64 generator: a value whose bits all depend on
// every bit of x, for a sequence of seeded values (x, then the result, ...).
constexpr uint64_t splitmix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace dbms
