#pragma once

// Questions asked of a run of bytes many at a time: which are white space,
// where the first byte at most a blank is, where the first line feed is, what
// the first few of sixteen bytes sum to. Each is answered in two forms that
// give the same results: Portable, which builds on every processor, written
// with GCC's vector extensions (sixteen bytes an operation, which the compiler
// gives to the processor's vector unit: SSE2, NEON, AltiVec, or whole 64-bit
// words where there is none) and with words in which no byte's result can
// spill into its neighbour's; and Sse2, the processor's own instructions,
// where it has SSE2. Both are always compiled where they can be, and the
// tests hold one to the other; Scan, at the end, is the one the program uses.
// A build with DBMS_PORTABLE_SCAN defined (cmake -DDBMS_VECTOR=OFF) uses
// Portable on every processor.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbms::byte_scan {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;

// The high bit of every byte of x that is at least n (1 <= n <= 128).
constexpr uint64_t atLeast(uint64_t x, uint64_t n) { return (((x & kLow7) + kOnes * (0x80 - n)) | x) & kHigh; }
// The high bit of every byte of x that is zero, and of no other.
constexpr uint64_t zeroBytes(uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }
// Byte k's high bit (the others clear) to bit k, without carries.
constexpr uint64_t gatherHigh(uint64_t high) { return ((high >> 7) * 0x0102040810204080ULL) >> 56; }

// Bit k set when byte k of word (the k-th in memory) is white space: blank,
// tab, line feed, vertical tab, form feed, carriage return.
constexpr uint64_t whiteSpaceOfWord(uint64_t word) {
    const uint64_t isBlank = zeroBytes(word ^ (kOnes * ' '));
    const uint64_t tabToReturn = atLeast(word, '\t') & ~atLeast(word, '\r' + 1);
    return gatherHigh((isBlank | tabToReturn) & kHigh);
}

// The eight bytes at bytes as a word whose low byte is the first in memory.
inline uint64_t loadWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The white space of the eight bytes at bytes, one bit a byte.
inline uint64_t whiteSpaceOfEight(const char* bytes) { return whiteSpaceOfWord(loadWord(bytes)); }

// Row n: n bytes of all ones, then zeros.
struct alignas(16) FirstBytes {
    uint8_t rows[17][16];
};
constexpr FirstBytes makeFirstBytes() {
    FirstBytes masks{};
    for (std::size_t n = 0; n <= 16; ++n) {
        for (std::size_t k = 0; k < 16; ++k) masks.rows[n][k] = k < n ? UINT8_MAX : 0;
    }
    return masks;
}
inline constexpr FirstBytes kFirstBytes = makeFirstBytes();

struct Portable {
    // Bit k set when byte k of the sixteen at bytes is white space.
    static uint64_t whiteSpace16(const char* bytes) {
        return whiteSpaceOfEight(bytes) | (whiteSpaceOfEight(bytes + 8) << 8);
    }
    // Where the first byte of the sixteen at bytes that is at most a blank
    // (as an unsigned byte: white space and the control bytes below the blank)
    // is, 16 with none.
    static std::size_t firstAtMostBlank16(const char* bytes) {
        return firstSet16(load16(bytes) <= static_cast<unsigned char>(' '));
    }
    // Where the first line feed of the 32 bytes at bytes is, 32 with none.
    static std::size_t firstFeed32(const char* bytes) {
        return firstOfTwo(feeds(load16(bytes)), feeds(load16(bytes + 16)));
    }
    // The same of 16 bytes, 16 with none.
    static std::size_t firstFeed16(const char* bytes) { return firstSet16(feeds(load16(bytes))); }
    // firstFeed32 of the 32 bytes at from, which are copied to to (not
    // overlapping them) on the way: each byte is read once, for both.
    static std::size_t copyFirstFeed32(char* to, const char* from) {
        const Bytes16 low = load16(from);
        const Bytes16 high = load16(from + 16);
        std::memcpy(to, &low, 16);
        std::memcpy(to + 16, &high, 16);
        return firstOfTwo(feeds(low), feeds(high));
    }
    // The sum of the first count (at most 16) of the sixteen bytes at block.
    static uint32_t sumFirst16(const char8_t* block, std::size_t count) {
        uint64_t low;
        uint64_t high;
        uint64_t lowMask;
        uint64_t highMask;
        std::memcpy(&low, block, 8);
        std::memcpy(&high, block + 8, 8);
        std::memcpy(&lowMask, kFirstBytes.rows[count], 8);
        std::memcpy(&highMask, kFirstBytes.rows[count] + 8, 8);
        low &= lowMask;
        high &= highMask;
        // Bytes paired into 16-bit lanes (each at most 2 * 255), the two words
        // added, then the four lanes summed into the top one.
        constexpr uint64_t kEven = 0x00ff00ff00ff00ffULL;
        const uint64_t lanes = (low & kEven) + ((low >> 8) & kEven) + (high & kEven) + ((high >> 8) & kEven);
        return static_cast<uint32_t>((lanes * 0x0001000100010001ULL) >> 48);
    }

private:
    // Sixteen bytes as one value of GCC's vector extensions: each operation
    // is done on all sixteen at once, with the processor's vector unit where
    // it has one (SSE2, NEON, AltiVec ...) and a word at a time where not.
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    // A comparison of Bytes16: all ones in each byte that holds, zero elsewhere.
    using Mask16 = signed char __attribute__((vector_size(16)));

    static Bytes16 load16(const char* bytes) {
        Bytes16 v;
        std::memcpy(&v, bytes, 16);
        return v;
    }
    static Mask16 feeds(Bytes16 v) { return v == static_cast<unsigned char>('\n'); }
    // The first and the second eight bytes of mask as words whose low byte is the first in memory.
    static void words(Mask16 mask, uint64_t& low, uint64_t& high) {
        std::memcpy(&low, &mask, 8);
        std::memcpy(&high, reinterpret_cast<const char*>(&mask) + 8, 8);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap64(low);
            high = __builtin_bswap64(high);
        }
    }
    // The first byte of the sixteen that mask holds, 16 with none.
    static std::size_t firstSet16(Mask16 mask) {
        uint64_t low;
        uint64_t high;
        words(mask, low, high);
        return firstOf16(low, high);
    }
    // The first byte of the 32 that first and then second hold, 32 with none:
    // most steps of a line's scan find none, which one test tells.
    static std::size_t firstOfTwo(Mask16 first, Mask16 second) {
        uint64_t low;
        uint64_t high;
        words(first | second, low, high);
        if ((low | high) == 0) return 32;
        const std::size_t place = firstSet16(first);
        return place != 16 ? place : 16 + firstSet16(second);
    }
    // The byte of the first set bit of low, else 8 and that of high, else 16.
    static std::size_t firstOf16(uint64_t low, uint64_t high) {
        if (low != 0) return static_cast<std::size_t>(std::countr_zero(low)) / 8;
        if (high != 0) return 8 + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        return 16;
    }
};

#if defined(__SSE2__)
struct Sse2 {
    static __m128i load(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
    static uint64_t whiteSpace16(const char* bytes) {
        const __m128i v = load(bytes);
        const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
        // Tab to carriage return: 9 to 13, that is, at most 4 once 9 is taken off (wrapping).
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
        const __m128i tabToReturn = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8('\r' - '\t')), offset);
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, tabToReturn)));
    }
    static std::size_t firstAtMostBlank16(const char* bytes) {
        const __m128i v = load(bytes);
        const auto low =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v)));
        // Counted in 64 bits, so that the count needs no widening.
        return static_cast<std::size_t>(std::countr_zero(uint64_t{low} | (uint64_t{1} << 16)));
    }
    static std::size_t firstFeed32(const char* bytes) {
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i lowFeeds = _mm_cmpeq_epi8(load(bytes), feed);
        const __m128i highFeeds = _mm_cmpeq_epi8(load(bytes + 16), feed);
        // Most steps find none: one mask tells.
        if (_mm_movemask_epi8(_mm_or_si128(lowFeeds, highFeeds)) == 0) return 32;
        return firstOfFeeds(lowFeeds, highFeeds);
    }
    static std::size_t copyFirstFeed32(char* to, const char* from) {
        const __m128i low = load(from);
        const __m128i high = load(from + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i lowFeeds = _mm_cmpeq_epi8(low, feed);
        const __m128i highFeeds = _mm_cmpeq_epi8(high, feed);
        if (_mm_movemask_epi8(_mm_or_si128(lowFeeds, highFeeds)) == 0) return 32;
        return firstOfFeeds(lowFeeds, highFeeds);
    }
    static std::size_t firstFeed16(const char* bytes) {
        const auto feeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(bytes), _mm_set1_epi8('\n'))));
        return static_cast<std::size_t>(std::countr_zero(feeds | (uint32_t{1} << 16)));
    }
    static uint32_t sumFirst16(const char8_t* block, std::size_t count) {
        const __m128i lengths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstBytes.rows[count]));
        const __m128i sums = _mm_sad_epu8(_mm_and_si128(lengths, mask), _mm_setzero_si128());
        return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }

private:
    // The first of 32 bytes whose comparison is set, given that one is: the
    // count of zeros needs no test for none.
    static std::size_t firstOfFeeds(__m128i low, __m128i high) {
        const auto lowMask = static_cast<uint32_t>(_mm_movemask_epi8(low));
        const auto highMask = static_cast<uint32_t>(_mm_movemask_epi8(high));
        return static_cast<std::size_t>(__builtin_ctz(lowMask | (highMask << 16)));
    }
};
#endif

// The one place where the form the program uses is chosen.
#if defined(__SSE2__) && !defined(DBMS_PORTABLE_SCAN)
using Scan = Sse2;
#else
using Scan = Portable;
#endif

}  // namespace dbms::byte_scan
