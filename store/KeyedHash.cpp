/*
 * Runs a byte stream through the four words of SipHash state, v0_ to v3_. The constructor mixes
 * the run's key into them, add and addWord pass whole 8-byte words to compress and leave the rest
 * in tail_, and finish works on copies of the state. The low three bits of length_ say how many
 * bytes tail_ holds.
 */
#include "store/KeyedHash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace dbms {
namespace {

struct Key {
    uint64_t k0;
    uint64_t k1;
};

uint64_t splitmix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

Key drawKey() {
    uint64_t words[4] = {};
    try {
        std::random_device device;
        for (uint64_t& word : words) word = (uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // No source of randomness: the clock and an address still differ from run to run.
    }
    // If the device throws partway, the words already drawn stay and the others are 0, so the
    // clock and the address are mixed in on both paths.
    auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    auto here = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&words));
    return Key{splitmix(words[0] ^ splitmix(now)) ^ words[2], splitmix(words[1] ^ splitmix(here)) ^ words[3]};
}

const Key& runKey() {
    static const Key key = drawKey();
    return key;
}

inline uint64_t rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline void sipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = rotate(v1, 13);
    v1 ^= v0;
    v0 = rotate(v0, 32);
    v2 += v3;
    v3 = rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate(v1, 17);
    v1 ^= v2;
    v2 = rotate(v2, 32);
}

// Loads the same low-byte-first word that add builds in tail_, so splitting a text over several
// calls does not change its hash.
inline uint64_t loadWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace

KeyedHash::KeyedHash() {
    const Key& key = runKey();
    v0_ = key.k0 ^ 0x736f6d6570736575ULL;
    v1_ = key.k1 ^ 0x646f72616e646f6dULL;
    v2_ = key.k0 ^ 0x6c7967656e657261ULL;
    v3_ = key.k1 ^ 0x7465646279746573ULL;
}

void KeyedHash::compress(uint64_t word) {
    v3_ ^= word;
    sipRound(v0_, v1_, v2_, v3_);
    v0_ ^= word;
}

void KeyedHash::add(std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    std::size_t held = length_ & 7;
    length_ += left;
    if (held != 0) {
        // Complete the word begun by earlier bytes.
        while (held < 8 && left > 0) {
            tail_ |= uint64_t{static_cast<unsigned char>(*next++)} << (8 * held++);
            --left;
        }
        if (held < 8) return;
        compress(tail_);
        tail_ = 0;
    }
    // With 3 bytes held and 10 added, 5 complete the word, no whole word follows, and the last 5
    // start a new tail_.
    for (; left >= 8; left -= 8, next += 8) compress(loadWord(next));
    for (std::size_t i = 0; i < left; ++i) tail_ |= uint64_t{static_cast<unsigned char>(next[i])} << (8 * i);
}

void KeyedHash::addWord(uint64_t value) {
    // On a word boundary tail_ is 0, and value already equals the word its bytes would load as.
    // Elsewhere the bytes straddle two words and must go through add.
    if ((length_ & 7) == 0) {
        length_ += 8;
        compress(value);
        return;
    }
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    add(std::string_view(bytes, sizeof bytes));
}

uint64_t KeyedHash::finish() const {
    uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // tail_ holds at most 7 bytes, so its top byte is free for the length, which tells "a" from
    // "a" followed by a zero byte.
    uint64_t last = (uint64_t{length_ & 0xff} << 56) | tail_;
    v3 ^= last;
    sipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) sipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t keyedHash(std::string_view text) {
    KeyedHash hash;
    hash.add(text);
    return hash.finish();
}

}  // namespace dbms
