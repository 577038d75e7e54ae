#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/detail/Registry.h"

namespace dbms {

// The head of the last line that the plain INSERT read, "INSERT INTO name
// VALUES FROM ( " with its blanks, kept so that a line that starts with the
// same bytes, as the INSERTs of a script into one relation do, is known to
// start as that one did by one compare: its name is the same, found at the
// same place, and its values start where that line's did; and the relation
// that name was found to name, which the registry says whether still holds.
class PlainInsertHead {
public:
    // The longest head kept: a name of up to 20 characters.
    static constexpr std::size_t kMaxSize = 48;
    // The shortest head there is: a name of one character.
    static constexpr std::size_t kMinSize = 28;

    // The size of the kept head when line starts with it, else 0.
    std::size_t sizeIn(std::string_view line) const {
        if (size_ == 0 || line.size() < size_) return 0;
        return sameBytes(line.data(), bytes_, size_) ? size_ : 0;
    }
    // Keeps head, when it is at most kMaxSize bytes; forgets the kept one
    // otherwise. Either way the relation of the name is to be looked up again.
    void keep(std::string_view head) {
        size_ = head.size() <= kMaxSize ? head.size() : 0;
        if (size_ != 0) std::memcpy(bytes_, head.data(), size_);
        relation_ = Registry::SoleAnswer{};
    }
    // The relation that the name of the kept head named when last looked up
    // (DBEngine::findSoleTable), for as long as the registry has not changed.
    Registry::SoleAnswer& relation() { return relation_; }

private:
    // Whether the first size bytes (kMinSize to kMaxSize) of a and b are the
    // same, from the first sixteen and the last up to 32, sixteen at a time.
    static bool sameBytes(const char* a, const char* b, std::size_t size) {
        const std::size_t tail = size - 16;
        Bytes16 differ = load16(a) ^ load16(b);
        differ |= load16(a + tail) ^ load16(b + tail);
        if (size > 32) differ |= load16(a + 16) ^ load16(b + 16);
        uint64_t words[2];
        std::memcpy(words, &differ, 16);
        return (words[0] | words[1]) == 0;
    }
    // Sixteen bytes as one value of GCC's vector extensions, compared in one
    // step by the processor's vector unit, or a word at a time without one.
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    static Bytes16 load16(const char* bytes) {
        Bytes16 v;
        std::memcpy(&v, bytes, 16);
        return v;
    }

    char bytes_[kMaxSize] = {};
    std::size_t size_ = 0;
    Registry::SoleAnswer relation_;
};

}  // namespace dbms
