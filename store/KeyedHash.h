#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dbms {

// SipHash-1-3 of a stream of bytes under the run's key, a 128-bit key drawn
// at random when the first hash is made. Without the key, no input can be
// chosen so that its hashes collide: tables probed by these hashes stay fast
// whatever a user or a file feeds them. The same bytes hash alike within one
// run only, so nothing that is written out or compared across runs may depend
// on a hash.
class KeyedHash {
public:
    KeyedHash();

    // Appends bytes to the stream.
    void add(std::string_view bytes);
    // Appends the 8 bytes of value; after each value of a sequence, its
    // length makes the stream tell ("ab", "c") from ("a", "bc").
    void addWord(uint64_t value);
    // The hash of everything appended so far; the stream is left as it was.
    uint64_t finish() const;

private:
    void compress(uint64_t word);

    uint64_t v0_, v1_, v2_, v3_;
    // Bytes appended that do not yet make a whole word, low byte first.
    uint64_t tail_ = 0;
    std::size_t length_ = 0;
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
