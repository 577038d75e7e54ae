// The keyed hash of rows and names.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "store/detail/KeyedHash.h"

namespace dbms {
namespace {

TEST(KeyedHash, EqualTextsHashAlikeWhereverTheyLie) {
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over and once more.";
    KeyedHasher hasher;
    for (std::size_t from = 0; from < text.size(); ++from) {
        for (std::size_t length = 0; from + length <= text.size(); length += 3) {
            std::string copy = text.substr(from, length);
            EXPECT_EQ(hasher.text(copy), hasher.text(std::string_view(text).substr(from, length)))
                << from << " " << length;
            EXPECT_EQ(keyedHash(copy), hasher.text(copy));
        }
    }
}

TEST(KeyedHash, TextsThatDifferInOneByteOrInLengthHashApart) {
    // Every byte of texts of 0 to 40 bytes, changed in turn, and every length of equal bytes.
    KeyedHasher hasher;
    std::set<uint64_t> seen;
    std::size_t made = 0;
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text(length, 'a');
        EXPECT_TRUE(seen.insert(hasher.text(text)).second) << length;
        ++made;
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = text;
            changed[at] = 'b';
            EXPECT_TRUE(seen.insert(hasher.text(changed)).second) << length << " " << at;
            ++made;
        }
    }
    EXPECT_EQ(seen.size(), made);
}

TEST(KeyedHash, SequencesTellApartWhereTheirTextsDivide) {
    KeyedHasher hasher;
    auto row = [&](std::string_view a, std::string_view b) {
        return hasher.combine(hasher.combine(hasher.begin(), hasher.text(a)), hasher.text(b));
    };
    EXPECT_NE(row("ab", "c"), row("a", "bc"));
    EXPECT_NE(row("", "abc"), row("abc", ""));
    EXPECT_NE(row("x", "y"), row("y", "x"));
    // Equal texts in different storage hash alike: the hash reads the bytes, not where they lie.
    const std::string first = "ab", second = std::string("a") + "b";
    EXPECT_EQ(row(first, "c"), row(second, "c"));
    EXPECT_EQ(KeyedTextHash{}(std::string("name")), static_cast<std::size_t>(keyedHash("name")));
}

// Rows are hashed a text at a time with extend: the same must hold of it, a
// text at every place of a row, and texts taken from inside a longer block
// (the column's text) alike.
TEST(KeyedHash, ExtendingARowTellsApartEveryByteLengthAndDivision) {
    KeyedHasher hasher;
    std::set<uint64_t> seen;
    std::size_t made = 0;
    for (uint64_t before : {hasher.begin(), hasher.extend(hasher.begin(), "x")}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::string block(length + 2, 'a');
            block.front() = '<';
            block.back() = '>';
            const std::string_view text = std::string_view(block).substr(1, length);
            EXPECT_EQ(hasher.extend(before, text), hasher.extend(before, std::string(length, 'a')));
            EXPECT_TRUE(seen.insert(hasher.extend(before, text)).second) << length;
            ++made;
            for (std::size_t at = 0; at < length; ++at) {
                std::string changed(text);
                changed[at] = 'b';
                EXPECT_TRUE(seen.insert(hasher.extend(before, changed)).second) << length << " " << at;
                ++made;
            }
        }
    }
    EXPECT_EQ(seen.size(), made);
    auto row = [&](std::string_view a, std::string_view b) {
        return hasher.extend(hasher.extend(hasher.begin(), a), b);
    };
    EXPECT_NE(row("ab", "c"), row("a", "bc"));
    EXPECT_NE(row("", "abc"), row("abc", ""));
    EXPECT_NE(row("x", "y"), row("y", "x"));
    EXPECT_NE(row("", ""), hasher.extend(hasher.begin(), ""));
}

}  // namespace
}  // namespace dbms
