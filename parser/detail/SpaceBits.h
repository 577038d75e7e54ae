#pragma once

// Which of a run of bytes are white space (blank, tab, line feed, vertical
// tab, form feed, carriage return), one bit a byte: sixteen bytes at a time
// with SSE2 where the processor has it, and otherwise eight at a time with a
// few operations on a whole word, in which no byte's result can spill into
// its neighbour's.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbms::space_bits {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;

// The high bit of every byte of x that is at least n (1 <= n <= 128).
constexpr uint64_t atLeast(uint64_t x, uint64_t n) { return (((x & kLow7) + kOnes * (0x80 - n)) | x) & kHigh; }

// Bit k set when byte k of word (the k-th in memory) is white space.
inline uint64_t ofWord(uint64_t word) {
    uint64_t blank = word ^ (kOnes * ' ');
    uint64_t isBlank = ~(((blank & kLow7) + kLow7) | blank | kLow7);
    uint64_t tabToReturn = atLeast(word, '\t') & ~atLeast(word, '\r' + 1);
    uint64_t high = (isBlank | tabToReturn) & kHigh;
    // Byte k's high bit to bit 56 + k, without carries, then down.
    return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

inline uint64_t littleEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The eight bytes at bytes.
inline uint64_t ofEight(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return ofWord(littleEndian(word));
}

// The sixteen bytes at bytes.
#if defined(__SSE2__)
inline uint64_t ofSixteen(const char* bytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    // Tab to carriage return: 9 to 13, that is, at most 4 once 9 is taken off (wrapping).
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    const __m128i tabToReturn = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8('\r' - '\t')), offset);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, tabToReturn)));
}
#else
inline uint64_t ofSixteen(const char* bytes) { return ofEight(bytes) | (ofEight(bytes + 8) << 8); }
#endif

// Which of the sixteen bytes at bytes are at most a blank: white space, and
// the other bytes below the blank. Cheaper than ofSixteen, for a reader that
// takes only blanks as token ends and leaves every other such byte to the
// general tokenizer.
#if defined(__SSE2__)
inline uint64_t atMostBlank(const char* bytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v)));
}
#else
inline uint64_t atMostBlank(const char* bytes) {
    uint64_t low = 0;
    for (int k = 0; k < 16; ++k) low |= uint64_t{static_cast<unsigned char>(bytes[k]) <= ' '} << k;
    return low;
}
#endif

}  // namespace dbms::space_bits
