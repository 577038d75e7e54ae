#include "store/detail/KeyedHash.h"

#include <chrono>
#include <random>

#include "store/io/SplitMix.h"

namespace dbms {
namespace {

struct Key {
    uint64_t words[3];
};

Key drawKey() {
    uint64_t drawn[3] = {};
    try {
        std::random_device device;
        for (uint64_t& word : drawn) word = (uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // No source of randomness: the clock and an address still differ from run to run.
    }
    uint64_t state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&drawn));
    Key key{};
    for (int i = 0; i < 3; ++i) {
        state = splitmix(state);
        // Odd, and with both halves busy, so that no multiplication by a key word loses bits.
        key.words[i] = (drawn[i] ^ state) | 1 | (uint64_t{1} << 63);
    }
    return key;
}

const Key& runKey() {
    static const Key key = drawKey();
    return key;
}

}  // namespace

KeyedHasher::KeyedHasher() : seed_(runKey().words[0]), k1_(runKey().words[1]), k2_(runKey().words[2]) {}

uint64_t keyedHash(std::string_view text) {
    static const KeyedHasher hasher;
    return hasher.text(text);
}

}  // namespace dbms
