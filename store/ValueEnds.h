#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "store/GrowingArray.h"

namespace dbms {

// The ends of a column's values, in order: value i's text ends at (*this)[i],
// an offset into the column's text (at most 4 GiB). Ends never decrease.
//
// The values are taken in groups of kGroup. Each group records the end of the
// value before its first (its base), and each value the distance of its end
// from that base in 16 bits: two bytes a value beside eight a group, while the
// values of a group take less than 64 KiB in all. A group whose values take
// more keeps the full ends of its values in a wide group of its own instead.
// Every operation that can fail changes nothing when it fails.
class ValueEnds {
public:
    std::size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }

    uint32_t operator[](std::size_t index) const {
        const uint64_t group = groups_[index >> kGroupBits];
        if ((group >> kWideShift) == 0) return static_cast<uint32_t>(group) + offsets_[index];
        return wideEnd(group, index);
    }
    uint32_t back() const { return (*this)[size() - 1]; }

    // Appends an end, at least the last one.
    void push_back(uint32_t end) {
        const std::size_t index = offsets_.size();
        if ((index & kGroupMask) != 0 && index < offsets_.capacity()) {
            const uint64_t group = groups_.back();
            const uint64_t offset = uint64_t{end} - static_cast<uint32_t>(group);
            if (((group >> kWideShift) | (offset >> 16)) == 0) {
                offsets_.appendWithinRoom(static_cast<uint16_t>(offset));
                return;
            }
        }
        pushSlow(end);
    }
    // Appends endOf(0), ..., endOf(count - 1), which never decrease and are
    // at least the last end. Whole groups that start with room made and stay
    // under 64 KiB are written in one loop. On failure some may have been
    // appended: the caller truncates.
    template <typename EndOf>
    void appendEach(std::size_t count, EndOf endOf) {
        std::size_t k = 0;
        while (k < count) {
            const std::size_t index = offsets_.size();
            const std::size_t run = std::min(kGroup, count - k);
            if ((index & kGroupMask) == 0 && offsets_.capacity() - index >= run &&
                groups_.size() < groups_.capacity()) {
                const uint32_t base = index == 0 ? 0 : back();
                if (endOf(k + run - 1) - base <= UINT16_MAX) {
                    groups_.appendWithinRoom(base);
                    uint16_t* to = offsets_.makeRoom(run);
                    for (std::size_t i = 0; i < run; ++i) to[i] = static_cast<uint16_t>(endOf(k + i) - base);
                    offsets_.endAt(to + run);
                    k += run;
                    continue;
                }
            }
            push_back(endOf(k));
            ++k;
        }
    }
    void pop_back();
    // Keeps the first count ends; count must not be above size().
    void truncate(std::size_t count);
    void clear() { truncate(0); }
    // Room for count ends in all; filled: every one of them is about to be written.
    void reserve(std::size_t count);
    void reserveFilled(std::size_t count);
    // About the bytes that the ends take.
    std::size_t footprint() const { return offsets_.size() * sizeof(uint16_t) + groups_.size() * sizeof(uint64_t); }

private:
    static constexpr int kGroupBits = 8;
    static constexpr std::size_t kGroup = std::size_t{1} << kGroupBits;
    static constexpr std::size_t kGroupMask = kGroup - 1;
    // A group is its base in the low 32 bits, and in the high ones 0 or, for a
    // wide group, one more than the number of wide groups before it.
    static constexpr int kWideShift = 32;

    static std::size_t groupsFor(std::size_t count) { return (count + kGroupMask) >> kGroupBits; }
    uint32_t wideEnd(uint64_t group, std::size_t index) const {
        return wide_[((group >> kWideShift) - 1) * kGroup + (index & kGroupMask)];
    }
    void pushSlow(uint32_t end);

    GrowingArray<uint16_t> offsets_;
    GrowingArray<uint64_t> groups_;
    GrowingArray<uint32_t> wide_;
};

}  // namespace dbms
