// The two forms of the byte scans, the word-at-a-time one that builds on every
// processor and the SSE2 one where the processor has it, held to a plain
// byte-by-byte reading of the same bytes, on random bytes drawn mostly from
// those at the edges of what each scan looks for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/detail/WhiteSpace.h"
#include "store/io/ByteScan.h"
#include "store/io/Bytes.h"

namespace dbms {
namespace {

namespace scan = byte_scan;

uint64_t plainWhiteSpace(const char* bytes, std::size_t count) {
    uint64_t bits = 0;
    for (std::size_t k = 0; k < count; ++k) bits |= uint64_t{isWhiteSpace(bytes[k])} << k;
    return bits;
}
std::size_t plainFirstAtMostBlank(const char* bytes) {
    for (std::size_t k = 0; k < 16; ++k) {
        if (static_cast<unsigned char>(bytes[k]) <= ' ') return k;
    }
    return 16;
}
std::size_t plainFirstFeed(const char* bytes, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (bytes[k] == '\n') return k;
    }
    return count;
}
uint32_t plainSum(const char8_t* block, std::size_t count) {
    uint32_t sum = 0;
    for (std::size_t k = 0; k < count; ++k) sum += block[k];
    return sum;
}

// Each row of 32 random bytes: from the edges (the control bytes, the blank
// and its neighbours, the line feed, the top of each half) or from anywhere,
// with a line feed rarely enough that many rows hold none.
std::vector<char> randomBytes(std::size_t rows, uint32_t seed) {
    static constexpr unsigned char kEdges[] = {0x00, 0x01, 0x08, '\t', '\n', 0x0b, 0x0c, '\r', 0x0e, 0x1f, ' ',
                                               0x21, 'a',  0x7f, 0x80, 0x81, 0x89, 0x8a, 0xa0, 0xa1, 0xfe, 0xff};
    std::mt19937 random(seed);
    std::vector<char> bytes(rows * 32);
    for (std::size_t row = 0; row < rows; ++row) {
        const bool withFeeds = random() % 2 == 0;
        for (std::size_t k = 0; k < 32; ++k) {
            auto byte = static_cast<unsigned char>(random() % 2 == 0 ? kEdges[random() % sizeof kEdges] : random());
            if (byte == '\n' && !withFeeds) byte = '\t';
            bytes[row * 32 + k] = static_cast<char>(byte);
        }
    }
    return bytes;
}

template <typename Form>
void expectPlainResults(const std::vector<char>& bytes) {
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const char* row = bytes.data() + at;
        ASSERT_EQ(Form::whiteSpace16(row), plainWhiteSpace(row, 16)) << at;
        ASSERT_EQ(Form::firstAtMostBlank16(row), plainFirstAtMostBlank(row)) << at;
        ASSERT_EQ(Form::firstFeed32(row), plainFirstFeed(row, 32)) << at;
        char copy[32] = {};
        ASSERT_EQ(Form::copyFirstFeed32(copy, row), plainFirstFeed(row, 32)) << at;
        ASSERT_EQ(std::memcmp(copy, row, 32), 0) << at;
        ASSERT_EQ(Form::firstFeed16(row), plainFirstFeed(row, 16)) << at;
        const auto* lengths = reinterpret_cast<const char8_t*>(row);
        for (std::size_t count = 0; count <= 16; ++count)
            ASSERT_EQ(Form::sumFirst16(lengths, count), plainSum(lengths, count));
    }
}

TEST(ByteScan, EveryFormAnswersAsAPlainReadingOfTheBytes) {
    const std::vector<char> bytes = randomBytes(20000, 28);
    EXPECT_NO_FATAL_FAILURE(expectPlainResults<scan::Portable>(bytes));
#if defined(__SSE2__)
    EXPECT_NO_FATAL_FAILURE(expectPlainResults<scan::Sse2>(bytes));
#endif
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        ASSERT_EQ(scan::whiteSpaceOfEight(bytes.data() + at), plainWhiteSpace(bytes.data() + at, 8)) << at;
    }
}

// The line feed and the blank at each place of 32 bytes, the rest all of
// another byte (a borrow from a byte before it must not hide it), and sums of
// the largest lengths.
TEST(ByteScan, EveryFormFindsEachPlaceAndTheLargestSums) {
    for (const char filler : {'a', '\t', '\v', static_cast<char>(0xff), '\0', '!'}) {
        for (std::size_t place = 0; place < 32; ++place) {
            for (const char sought : {'\n', ' ', '\x01'}) {
                std::vector<char> row(32, filler);
                row[place] = sought;
                EXPECT_NO_FATAL_FAILURE(expectPlainResults<scan::Portable>(row));
#if defined(__SSE2__)
                EXPECT_NO_FATAL_FAILURE(expectPlainResults<scan::Sse2>(row));
#endif
            }
        }
    }
    const std::vector<char> full(32, static_cast<char>(0xff));
    const auto* lengths = reinterpret_cast<const char8_t*>(full.data());
    EXPECT_EQ(scan::Portable::sumFirst16(lengths, 16), 16U * 255U);
    EXPECT_EQ(scan::Scan::sumFirst16(lengths, 16), 16U * 255U);
}

// sameText reads texts of up to 32 bytes in overlapping words: two equal
// texts at different places are equal, and a change of any one byte, or of
// the length, at every length from 0 to 40, is seen.
TEST(SameText, EveryByteAndTheLengthCount) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string a(n + 1, 'q');
        for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + i % 23);
        const std::string b = "." + a;
        const std::string_view x(a.data(), n);
        const std::string_view y(b.data() + 1, n);
        EXPECT_TRUE(sameText(x, y)) << n;
        EXPECT_FALSE(sameText(x, std::string_view(b.data() + 1, n + 1))) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string c = b;
            c[1 + i] = '#';
            EXPECT_FALSE(sameText(x, std::string_view(c.data() + 1, n))) << n << " at " << i;
        }
    }
}

}  // namespace
}  // namespace dbms
