// The tokenizer looks at many bytes at a time: it computes which bytes are
// white space sixteen at a time (store/io/ByteScan.h), one bit a byte, and it
// finds where tokens begin and end from the bits of 64 bytes at once. A
// statement line costs a few instructions per word and per token rather than
// several per character.
#include "parser/detail/SplitTokens.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "store/detail/LinePadding.h"
#include "store/io/ByteScan.h"

namespace dbms {
namespace {

uint64_t ofSixteen(const char* bytes) { return byte_scan::Scan::whiteSpace16(bytes); }
using byte_scan::whiteSpaceOfEight;

// The white space of the count (< 64) bytes at bytes, the last of the line;
// past its end, all white space.
uint64_t lastSpaceBits(const char* bytes, std::size_t count) {
    uint64_t known = 0;
    std::size_t at = 0;
    for (; count - at >= 16; at += 16) known |= ofSixteen(bytes + at) << at;
    if (count - at >= 8) {
        known |= whiteSpaceOfEight(bytes + at) << at;
        at += 8;
    }
    if (at < count) {
        char word[8];
        std::memset(word, ' ', 8);
        std::memcpy(word, bytes + at, count - at);
        known |= whiteSpaceOfEight(word) << at;
        at += 8;
    }
    return at >= 64 ? known : known | (~uint64_t{0} << at);
}

}  // namespace

namespace {

// A padded line is read in whole blocks of this size, past its end.
constexpr std::size_t kBlockBytes = 64;
static_assert(kBlockBytes <= kLinePadding, "a padded line's last block must lie within its padding");

template <bool kPadded>
void split(std::string_view line, TokenViews& tokens) {
    tokens.clear();
    const char* const text = line.data();
    const std::size_t size = line.size();
    bool inToken = false;
    std::size_t tokenStart = 0;
    // Whether the byte before the current 64 was white space; the line begins after some.
    uint64_t spaceBefore = 1;
    for (std::size_t base = 0; base < size; base += kBlockBytes) {
        const std::size_t left = size - base;
        uint64_t space;
        if (left >= kBlockBytes) {
            space = ofSixteen(text + base) | (ofSixteen(text + base + 16) << 16) | (ofSixteen(text + base + 32) << 32) |
                    (ofSixteen(text + base + 48) << 48);
        } else if (kPadded) {
            // The last bytes, sixteen at a time as far as they go; past the end of the line, white space.
            space = ~uint64_t{0} << left;
            for (std::size_t at = 0; at < left; at += 16) space |= ofSixteen(text + base + at) << at;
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
