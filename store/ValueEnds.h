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
    // Where value index starts (the end before it, 0 for the first) and where it ends.
    struct Span {
        uint32_t start;
        uint32_t end;
    };
    Span span(std::size_t index) const {
        const uint64_t group = groups_[index >> kGroupBits];
        if ((group >> kWideShift) == 0 && (index & kGroupMask) != 0) {
            const auto base = static_cast<uint32_t>(group);
            return Span{base + offsets_[index - 1], base + offsets_[index]};
        }
        return Span{index == 0 ? 0 : (*this)[index - 1], (*this)[index]};
    }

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
    // Appends start + step, start + 2 * step, ..., start + count * step, at
    // least the last end and at most 4 GiB; a run of offsets at a time. All
    // or nothing.
    void appendSteps(uint32_t start, uint32_t step, std::size_t count);
    // Appends, for i from first to last - 1, source[i] - from + to: the ends
    // of a run of source's values (from is where the first of them starts)
    // moved to start at to, at least the last end. Copied a run of offsets at
    // a time, each moved by one sum. All or nothing; source may be this.
    void appendMoved(const ValueEnds& source, std::size_t first, std::size_t last, uint32_t from, uint32_t to);
    // Calls visit(i, start, end) for i from first to last - 1, in order, where
    // value i runs from start to end: one pass over the groups and offsets.
    template <typename Visit>
    void forEachEnd(std::size_t first, std::size_t last, Visit visit) const {
        uint32_t start = first == 0 ? 0 : (*this)[first - 1];
        std::size_t i = first;
        while (i < last) {
            const uint64_t group = groups_[i >> kGroupBits];
            const std::size_t stop = std::min(last, (i | kGroupMask) + 1);
            if ((group >> kWideShift) != 0) {
                for (; i < stop; ++i) {
                    const uint32_t end = wideEnd(group, i);
                    visit(i, start, end);
                    start = end;
                }
                continue;
            }
            const auto base = static_cast<uint32_t>(group);
            const uint16_t* offsets = offsets_.data();
            for (; i < stop; ++i) {
                const uint32_t end = base + offsets[i];
                visit(i, start, end);
                start = end;
            }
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
    // The ends that can go into the last group as a run, within the room
    // made: 0 when that group is wide or no room is made, the rest of the
    // group otherwise (a whole group when the last one is full).
    std::size_t roomInGroup() const {
        const std::size_t index = offsets_.size();
        const std::size_t slot = index & kGroupMask;
        if (slot == 0 ? groups_.size() == groups_.capacity() : (groups_.back() >> kWideShift) != 0) return 0;
        return std::min(kGroup - slot, offsets_.capacity() - index);
    }
    // The base of the group the next end goes into.
    uint32_t openBase() const {
        const std::size_t index = offsets_.size();
        if ((index & kGroupMask) != 0) return static_cast<uint32_t>(groups_.back());
        return index == 0 ? 0 : back();
    }
    // Starts the next group at base when the last one is full; where the next
    // offsets go, within the room that roomInGroup() counted.
    uint16_t* openRun(uint32_t base) {
        if ((offsets_.size() & kGroupMask) == 0) groups_.appendWithinRoom(base);
        return offsets_.data() + offsets_.size();
    }

    GrowingArray<uint16_t> offsets_;
    GrowingArray<uint64_t> groups_;
    GrowingArray<uint32_t> wide_;
};

}  // namespace dbms
