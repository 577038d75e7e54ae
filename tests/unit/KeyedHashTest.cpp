// The keyed hash of rows and names.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "store/KeyedHash.h"

namespace dbms {
namespace {

TEST(KeyedHash, AStreamHashesAlikeHoweverItIsCutIntoPieces) {
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    const uint64_t whole = keyedHash(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        for (std::size_t second = cut; second <= text.size(); second += 5) {
            KeyedHash pieces;
            pieces.add(std::string_view(text).substr(0, cut));
            pieces.add(std::string_view(text).substr(cut, second - cut));
            pieces.add(std::string_view(text).substr(second));
            EXPECT_EQ(pieces.finish(), whole) << cut << " " << second;
        }
    }
}

TEST(KeyedHash, LengthsAfterValuesTellApartRowsWithTheSameBytes) {
    auto row = [](std::string_view a, std::string_view b) {
        KeyedHash hash;
        hash.add(a);
        hash.addWord(a.size());
        hash.add(b);
        hash.addWord(b.size());
        return hash.finish();
    };
    EXPECT_NE(row("ab", "c"), row("a", "bc"));
    EXPECT_NE(row("", "abc"), row("abc", ""));
    EXPECT_EQ(row("ab", "c"), row("ab", "c"));
}

TEST(KeyedHash, ShortTextsOfEveryLengthHashApart) {
    // Every text of up to 16 equal bytes, and each one byte longer than the last.
    std::set<uint64_t> seen;
    std::string text;
    for (int length = 0; length <= 64; ++length) {
        EXPECT_TRUE(seen.insert(keyedHash(text)).second) << length;
        text.push_back('a');
    }
    EXPECT_EQ(KeyedTextHash{}(std::string("name")), static_cast<std::size_t>(keyedHash("name")));
}

}  // namespace
}  // namespace dbms
