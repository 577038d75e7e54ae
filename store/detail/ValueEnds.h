#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/detail/GrowingArray.h"
#include "store/io/ByteScan.h"

namespace dbms {

// The ends of a column's values, in order: value i's text ends at (*this)[i],
// an offset into the column's text (at most 4 GiB). Ends never decrease.
//
// Each value is kept as its length in one byte. The values are taken in
// groups of kGroup, each of which records where its text starts (its base),
// and within a group in subgroups of kSub, each of which records where its
// text starts from the group's base in 16 bits. An end is then the base, the
// subgroup's start and the lengths before it in its subgroup, which are
// summed sixteen at a time: about one byte and an eighth a value. A group
// holding a value of kLong characters or more keeps the full ends of its
// values in a wide group of its own instead.
// Every operation that can fail changes nothing when it fails.
class ValueEnds {
public:
    ValueEnds() = default;
    ValueEnds(const ValueEnds& other);
    ValueEnds(ValueEnds&& other) noexcept;
    ValueEnds& operator=(const ValueEnds& other);
    ValueEnds& operator=(ValueEnds&& other) noexcept;
    ~ValueEnds() = default;

    std::size_t size() const { return lengths_.size(); }
    bool empty() const { return lengths_.empty(); }

    uint32_t operator[](std::size_t index) const {
        const uint64_t group = groups_[index >> kGroupBits];
        if ((group >> kWideShift) != 0) return wideEnd(group, index);
        return subgroupStart(group, index) + lengthsBefore(index, (index & kSubMask) + 1);
    }
    uint32_t back() const { return last_; }
    // Where value index starts (the end before it, 0 for the first) and where it ends.
    struct Span {
        uint32_t start;
        uint32_t end;
    };
    Span span(std::size_t index) const {
        const uint64_t group = groups_[index >> kGroupBits];
        if ((group >> kWideShift) == 0) {
            const uint32_t start = subgroupStart(group, index) + lengthsBefore(index, index & kSubMask);
            return Span{start, start + lengths_[index]};
        }
        return wideSpan(index);
    }

    // Appends an end, at least the last one.
    void push_back(uint32_t end) {
        if (hasRoom() && end - last_ < kLong) {
            pushWithinRoom(end);
            return;
        }
        pushSlow(end);
    }
    // Whether pushWithinRoom may append an end now: the room for it is made.
    bool hasRoom() const { return room_ != 0; }
    // How many ends pushWithinRoom may append, one after another, before the room is made again.
    std::size_t room() const { return room_; }
    // Appends an end less than kLongLength past the last one, when hasRoom():
    // nothing can fail.
    void pushWithinRoom(uint32_t end) { pushLengthWithinRoom(end - last_); }
    // pushWithinRoom of the end length past the last one.
    void pushLengthWithinRoom(uint32_t length) {
        const std::size_t index = lengths_.size();
        if ((index & kSubMask) == 0) subs_.appendWithinRoom(static_cast<uint16_t>(last_ - groupBase_));
        lengths_.appendWithinRoom(static_cast<char8_t>(length));
        last_ += length;
        --room_;
    }
    // The shortest length that appendShortLengths does not take.
    static constexpr uint32_t kLongLength = 256;
    // Appends the ends of count values of lengths[0 .. count - 1] (each below
    // kLongLength) after the last, as one copy of their lengths. All or
    // nothing; lengths must not lie within this.
    void appendShortLengths(const char8_t* lengths, std::size_t count);
    // Appends start + step, start + 2 * step, ..., start + count * step, at
    // least the last end and at most 4 GiB. All or nothing.
    void appendSteps(uint32_t start, uint32_t step, std::size_t count);
    // Appends, for i from first to last - 1, source[i] - from + to: the ends
    // of a run of source's values (from is where the first of them starts)
    // moved to start at to, at least the last end. The lengths of the values
    // are copied as they are. All or nothing; source may be this.
    void appendMoved(const ValueEnds& source, std::size_t first, std::size_t last, uint32_t from, uint32_t to);
    // Calls visit(i, start, end) for i from first to last - 1, in order, where
    // value i runs from start to end: one pass over the groups and lengths.
    template <typename Visit>
    void forEachEnd(std::size_t first, std::size_t last, Visit visit) const {
        if (first >= last) return;
        uint32_t start = span(first).start;
        std::size_t i = first;
        const char8_t* lengths = lengths_.data();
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
            for (; i < stop; ++i) {
                const uint32_t end = start + lengths[i];
                visit(i, start, end);
                start = end;
            }
        }
    }
    // Writes the ends of values first to last - 1 to to[0 .. last - first - 1].
    void copyEnds(std::size_t first, std::size_t last, uint32_t* to) const;
    // For walks over several columns at once: the groups of values, each of
    // which keeps its values' lengths in lengths() or else (wide) their ends.
    static constexpr std::size_t kGroupSize = std::size_t{1} << 8;
    bool keepsLengths(std::size_t index) const { return (groups_[index >> kGroupBits] >> kWideShift) == 0; }
    const char8_t* lengths() const { return lengths_.data(); }
    void pop_back();
    // Keeps the first count ends; count must not be above size().
    void truncate(std::size_t count);
    void clear() { truncate(0); }
    // Room for count ends in all; filled: every one of them is about to be written.
    void reserve(std::size_t count);
    void reserveFilled(std::size_t count);
    // About the bytes that the ends take.
    std::size_t footprint() const {
        return lengths_.size() + subs_.size() * sizeof(uint16_t) + groups_.size() * sizeof(uint64_t) +
               wide_.size() * sizeof(uint32_t);
    }

private:
    static constexpr int kGroupBits = 8;
    static_assert(kGroupSize == std::size_t{1} << kGroupBits);
    static constexpr std::size_t kGroup = std::size_t{1} << kGroupBits;
    static constexpr std::size_t kGroupMask = kGroup - 1;
    static constexpr int kSubBits = 4;
    static constexpr std::size_t kSub = 16;
    static_assert(kSub == std::size_t{1} << kSubBits);
    static constexpr std::size_t kSubMask = kSub - 1;
    // The shortest length that a narrow group cannot hold. A subgroup of a
    // narrow group then starts less than 64 KiB from its group's base.
    static constexpr uint32_t kLong = kLongLength;
    static_assert((kGroup - 1) * (kLong - 1) <= UINT16_MAX);
    // A group is its base in the low 32 bits, and in the high ones 0 or, for a
    // wide group, one more than the number of wide groups before it.
    static constexpr int kWideShift = 32;

    static std::size_t groupsFor(std::size_t count) { return (count + kGroupMask) >> kGroupBits; }
    static std::size_t subsFor(std::size_t count) { return (count + kSubMask) >> kSubBits; }
    // The room of the lengths is whole subgroups, so that a subgroup's
    // lengths are read as one block of kSub bytes.
    static std::size_t lengthRoom(std::size_t count) { return subsFor(count) << kSubBits; }

    uint32_t wideEnd(uint64_t group, std::size_t index) const {
        return wide_[((group >> kWideShift) - 1) * kGroup + (index & kGroupMask)];
    }
    uint32_t subgroupStart(uint64_t group, std::size_t index) const {
        return static_cast<uint32_t>(group) + subs_[index >> kSubBits];
    }
    // The sum of the first count (at most kSub) lengths of index's subgroup.
    uint32_t lengthsBefore(std::size_t index, std::size_t count) const {
        return sumOfLengths(lengths_.data() + (index & ~kSubMask), count);
    }
    // The sum of the first count (at most kSub) of the kSub bytes at block.
    static uint32_t sumOfLengths(const char8_t* block, std::size_t count) {
        return byte_scan::Scan::sumFirst16(block, count);
    }
    void pushSlow(uint32_t end);
    // span() of a value of a wide group, out of the way of the narrow case.
    [[gnu::noinline]] Span wideSpan(std::size_t index) const;
    // Sets room_ and groupBase_ for the ends after the last one.
    void countRoom();
    // Appends count values whose lengths (each below kLong) are lengths[0 ..
    // count - 1], or all fill when lengths is null. Room for them is made;
    // nothing fails.
    void appendLengths(const char8_t* lengths, char8_t fill, std::size_t count);
    // Makes the last group wide, its ends so far full ones; room is made in wide_.
    // count is the number of its values so far.
    void widenLastGroup(std::size_t count);
    // Room for the lengths of count values in all, grown as arrays grow.
    void makeLengthRoom(std::size_t count);

    // One length a value (within wide groups, nothing that is read). Kept as
    // char8_t, which unlike the other byte types aliases nothing else, so
    // that storing a length does not make the compiler load every other
    // member again.
    GrowingArray<char8_t> lengths_;
    // The start of each subgroup's text, from its group's base.
    GrowingArray<uint16_t> subs_;
    GrowingArray<uint64_t> groups_;
    GrowingArray<uint32_t> wide_;
    // The last end, 0 with none.
    uint32_t last_ = 0;
    // How many ends push_back may append to the last group, narrow, within
    // the room made in lengths_ and subs_; 0 sends it to pushSlow, which
    // counts them again. The base of that group.
    uint32_t room_ = 0;
    uint32_t groupBase_ = 0;
};

}  // namespace dbms
