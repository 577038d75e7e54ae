// The tokenizer looks at many bytes at a time: it computes which bytes are
// white space sixteen at a time with SSE2 where the processor has it, and
// otherwise eight at a time with a few operations on a whole word (no byte's
// result can spill into its neighbour's), one bit a byte; and it finds where
// tokens begin and end from the bits of 64 bytes at once. A statement line costs a few instructions per word and per
// token rather than several per character.
#include "parser/SplitTokens.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbms {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;

// The high bit of every byte of x that is at least n (1 <= n <= 128).
constexpr uint64_t atLeast(uint64_t x, uint64_t n) { return (((x & kLow7) + kOnes * (0x80 - n)) | x) & kHigh; }

// Bit k set when byte k of word (the k-th in memory) is white space.
uint64_t spaceBits(uint64_t word) {
    uint64_t blank = word ^ (kOnes * ' ');
    uint64_t isBlank = ~(((blank & kLow7) + kLow7) | blank | kLow7);
    uint64_t tabToReturn = atLeast(word, '\t') & ~atLeast(word, '\r' + 1);
    uint64_t high = (isBlank | tabToReturn) & kHigh;
    // Byte k's high bit to bit 56 + k, without carries, then down.
    return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

uint64_t littleEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

uint64_t wordSpaceBits(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return spaceBits(littleEndian(word));
}

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at bytes is white space.
uint64_t sixteenSpaceBits(const char* bytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    // Tab to carriage return: 9 to 13, that is, at most 4 once 9 is taken off (wrapping).
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    const __m128i tabToReturn = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8('\r' - '\t')), offset);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, tabToReturn)));
}
#else
uint64_t sixteenSpaceBits(const char* bytes) { return wordSpaceBits(bytes) | (wordSpaceBits(bytes + 8) << 8); }
#endif

// The white space of the count (< 64) bytes at bytes, the last of the line;
// past its end, all white space.
uint64_t lastSpaceBits(const char* bytes, std::size_t count) {
    uint64_t known = 0;
    std::size_t at = 0;
    for (; count - at >= 16; at += 16) known |= sixteenSpaceBits(bytes + at) << at;
    if (count - at >= 8) {
        known |= wordSpaceBits(bytes + at) << at;
        at += 8;
    }
    if (at < count) {
        uint64_t word = kOnes * ' ';
        std::memcpy(&word, bytes + at, count - at);
        known |= spaceBits(littleEndian(word)) << at;
        at += 8;
    }
    return at >= 64 ? known : known | (~uint64_t{0} << at);
}

}  // namespace

namespace {

template <bool padded>
void split(std::string_view line, TokenViews& tokens) {
    tokens.clear();
    const char* const text = line.data();
    const std::size_t size = line.size();
    bool inToken = false;
    std::size_t tokenStart = 0;
    // Whether the byte before the current 64 was white space; the line begins after some.
    uint64_t spaceBefore = 1;
    for (std::size_t base = 0; base < size; base += 64) {
        const std::size_t left = size - base;
        uint64_t space;
        if (left >= 64) {
            space = sixteenSpaceBits(text + base) | (sixteenSpaceBits(text + base + 16) << 16) |
                    (sixteenSpaceBits(text + base + 32) << 32) | (sixteenSpaceBits(text + base + 48) << 48);
        } else if (padded) {
            // The last bytes, sixteen at a time as far as they go; past the end of the line, white space.
            space = ~uint64_t{0} << left;
            for (std::size_t at = 0; at < left; at += 16) space |= sixteenSpaceBits(text + base + at) << at;
        } else {
            space = lastSpaceBits(text + base, left);
        }
        const uint64_t previous = (space << 1) | spaceBefore;
        uint64_t starts = ~space & previous;
        uint64_t ends = space & ~previous;
        spaceBefore = space >> 63;
        // At most 32 tokens end within 64 bytes, and one more may have begun before them.
        std::string_view* out = tokens.makeRoom(33);
        // Beginnings and ends alternate: a token still open from the bytes before
        // ends at the first end, and every later beginning at the end after it.
        if (inToken) {
            if (ends == 0) continue;
            *out++ = std::string_view(text + tokenStart,
                                      base + static_cast<std::size_t>(std::countr_zero(ends)) - tokenStart);
            ends &= ends - 1;
            inToken = false;
        }
        while (starts != 0) {
            const std::size_t start = base + static_cast<std::size_t>(std::countr_zero(starts));
            starts &= starts - 1;
            if (ends == 0) {
                tokenStart = start;
                inToken = true;
                break;
            }
            *out++ = std::string_view(text + start, base + static_cast<std::size_t>(std::countr_zero(ends)) - start);
            ends &= ends - 1;
        }
        tokens.endAt(out);
    }
    if (inToken) tokens.push_back(std::string_view(text + tokenStart, size - tokenStart));
}

}  // namespace

void splitTokens(std::string_view line, TokenViews& tokens) { split<false>(line, tokens); }

void splitPaddedTokens(std::string_view line, TokenViews& tokens) { split<true>(line, tokens); }

}  // namespace dbms
