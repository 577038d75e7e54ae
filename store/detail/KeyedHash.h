#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dbms {

// A keyed hash of texts and of sequences of texts, in the manner of wyhash:
// each step multiplies two 64-bit words into 128 bits and folds the halves
// together, with a key of three words drawn at random the first time a hasher
// is made in a run. Without the key no input can be chosen so that its hashes
// collide, so tables probed by these hashes stay fast whatever a user or a
// file feeds them. The same text hashes alike within one run only: nothing
// written out or compared across runs may depend on a hash.
class KeyedHasher {
public:
    // A hasher with the run's key.
    KeyedHasher();

    uint64_t text(std::string_view bytes) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        uint64_t seed = seed_;
        uint64_t a = 0;
        uint64_t b = 0;
        if (n <= 16) {
            if (n >= 4) {
                // Two overlapping pairs of 4 bytes cover every byte of 4 to 16.
                const std::size_t step = (n >> 3) << 2;
                a = (load4(p) << 32) | load4(p + step);
                b = (load4(p + n - 4) << 32) | load4(p + n - 4 - step);
            } else if (n > 0) {
                a = (uint64_t{p[0]} << 16) | (uint64_t{p[n >> 1]} << 8) | p[n - 1];
            }
        } else {
            std::size_t left = n;
            for (; left > 16; left -= 16, p += 16) seed = mix(load8(p) ^ k1_, load8(p + 8) ^ seed);
            a = load8(p + left - 16);
            b = load8(p + left - 8);
        }
        return mix(k1_ ^ n, mix(a ^ k1_, b ^ seed));
    }
    // The hash of a sequence: start from begin(), then combine each element's hash in order.
    uint64_t begin() const { return seed_; }
    uint64_t combine(uint64_t sequence, uint64_t element) const { return mix(sequence ^ k2_, element ^ k1_); }
    // The hash of a sequence of texts, in one step a text: start from
    // begin(), then extend by each text in order. The sequence so far takes
    // the place of the seed, and the length is spread by a key word, so a
    // text of up to 16 bytes costs one multiplication into 128 bits and one
    // plain one (text and combine together take three of the first).
    uint64_t extend(uint64_t sequence, std::string_view bytes) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        uint64_t seed = sequence ^ k2_;
        uint64_t a = 0;
        uint64_t b = 0;
        // The first and the last 8 bytes, or 4, which overlap in the middle,
        // cover every byte of 4 to 16; past 16, blocks of 16, then the last 16.
        if (n > 16) {
            std::size_t left = n;
            for (; left > 16; left -= 16, p += 16) seed = mix(load8(p) ^ k1_, load8(p + 8) ^ seed);
            a = load8(p + left - 16);
            b = load8(p + left - 8);
        } else if (n >= 8) {
            a = load8(p);
            b = load8(p + n - 8);
        } else if (n >= 4) {
            a = load4(p);
            b = load4(p + n - 4);
        } else if (n > 0) {
            a = (uint64_t{p[0]} << 16) | (uint64_t{p[n >> 1]} << 8) | p[n - 1];
        }
        return mix(a ^ k1_, b ^ seed ^ (uint64_t{n} + 1) * k2_);
    }

private:
    static uint64_t mix(uint64_t a, uint64_t b) {
        __extension__ using Wide = unsigned __int128;
        const Wide product = static_cast<Wide>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }
    static uint64_t load8(const unsigned char* p) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static uint64_t load4(const unsigned char* p) {
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

    uint64_t seed_;
    uint64_t k1_;
    uint64_t k2_;
};

// The keyed hash of one text.
uint64_t keyedHash(std::string_view text);

// A hash of names for the standard unordered containers, keyed as above;
// it hashes any text that converts to std::string_view alike.
struct KeyedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return static_cast<std::size_t>(keyedHash(text)); }
};

}  // namespace dbms
