/*
 * Keeps a sequence of 32-bit ends, each value starting where the one before ends, as one-byte
 * lengths plus a base per group of kGroup values and a 16-bit offset from it per subgroup of kSub.
 * A group that takes a length of kLong or more turns wide: its ends then lie in full in wide_,
 * found by the number in the high bits of its groups_ entry. The bulk appends reserve first, send
 * short lengths through appendLengths and other values through push_back, and truncate back on an
 * exception. room_ depends on sizes and capacities alike, so the methods that append, cut or
 * reserve finish by recounting it.
 */
#include "store/detail/ValueEnds.h"

#include <algorithm>
#include <utility>

namespace dbms {

// room_ is not taken from other, as it counts the room in other's arrays, not in these.
ValueEnds::ValueEnds(const ValueEnds& other)
    : subs_(other.subs_), groups_(other.groups_), wide_(other.wide_), last_(other.last_) {
    if (other.empty()) return;
    // A copy of a growing array has room for its elements alone: the lengths
    // need whole subgroups.
    lengths_.reserveFilled(lengthRoom(other.size()));
    std::memcpy(lengths_.data(), other.lengths_.data(), other.size());
    lengths_.endAt(lengths_.data() + other.size());
}

// The source's last_ and room_ go to 0 along with its arrays: a room_ left above 0 would promise
// space in memory it has given away.
ValueEnds::ValueEnds(ValueEnds&& other) noexcept
    : lengths_(std::move(other.lengths_)),
      subs_(std::move(other.subs_)),
      groups_(std::move(other.groups_)),
      wide_(std::move(other.wide_)),
      last_(std::exchange(other.last_, 0)),
      room_(std::exchange(other.room_, 0)),
      groupBase_(other.groupBase_) {}

ValueEnds& ValueEnds::operator=(const ValueEnds& other) {
    // The copy is made in full before anything here changes, so an allocation that fails leaves
    // this object as it was.
    if (this != &other) *this = ValueEnds(other);
    return *this;
}

ValueEnds& ValueEnds::operator=(ValueEnds&& other) noexcept {
    if (this != &other) {
        lengths_ = std::move(other.lengths_);
        subs_ = std::move(other.subs_);
        groups_ = std::move(other.groups_);
        wide_ = std::move(other.wide_);
        last_ = std::exchange(other.last_, 0);
        room_ = std::exchange(other.room_, 0);
        groupBase_ = other.groupBase_;
    }
    return *this;
}

// The start is read through operator[] because the value before may lie in the preceding group,
// which can be narrow.
ValueEnds::Span ValueEnds::wideSpan(std::size_t index) const {
    return Span{index == 0 ? 0 : (*this)[index - 1], wideEnd(groups_[index >> kGroupBits], index)};
}

// Leaves room_ at 0 when the next value starts a group or falls in a wide one, since both need
// more than a length written. The first test also keeps groups_.back() from being read while there
// are no values.
void ValueEnds::countRoom() {
    room_ = 0;
    const std::size_t index = lengths_.size();
    if ((index & kGroupMask) == 0 || (groups_.back() >> kWideShift) != 0) return;
    groupBase_ = static_cast<uint32_t>(groups_.back());
    // To the end of the group, of the lengths' room, and of the subgroups that have room.
    const std::size_t inOpenSubgroup = (kSub - (index & kSubMask)) & kSubMask;
    // Three values into a subgroup, kSub - 3 more need no new subs_ entry; at a subgroup's start
    // the mask turns kSub into 0, as the next value needs an entry of its own, counted by the
    // second term.
    const std::size_t bySubs = inOpenSubgroup + ((subs_.capacity() - subs_.size()) << kSubBits);
    room_ = static_cast<uint32_t>(std::min({kGroup - (index & kGroupMask), lengths_.capacity() - index, bySubs}));
}

void ValueEnds::makeLengthRoom(std::size_t count) {
    if (count > lengths_.capacity()) lengths_.reserve(lengthRoom(count));
}

// Appends one end where a group or subgroup may start, an array may have to grow, or the length
// may not fit a byte. The length is taken modulo 2^32, so an end below last_ comes out as a huge
// length and makes the group wide rather than being cut to a byte.
void ValueEnds::pushSlow(uint32_t end) {
    const std::size_t index = lengths_.size();
    const uint32_t length = end - last_;
    const bool startsGroup = (index & kGroupMask) == 0;
    const bool startsSub = (index & kSubMask) == 0;
    const uint32_t base = startsGroup ? last_ : static_cast<uint32_t>(groups_.back());
    const bool wideAlready = !startsGroup && (groups_.back() >> kWideShift) != 0;
    const bool narrow = !wideAlready && length < kLong;
    const bool becomesWide = !wideAlready && !narrow;
    // Room in every array that changes, before any changes: nothing fails after.
    // As the arrays grow: doubling, but from 64 KiB straight to a mapped
    // block of their own, which then grows without a copy.
    if (index == lengths_.capacity()) lengths_.reserve(lengthRoom(GrowingArray<char8_t>::grownFrom(index)));
    if (startsSub && subs_.size() == subs_.capacity()) subs_.reserve(GrowingArray<uint16_t>::grownFrom(subs_.size()));
    // A new group gets subs_ entries for all its subgroups at once, so subs_ does not cut room_
    // short within the group.
    if (startsGroup && subs_.capacity() < subsFor(index + kGroup))
        subs_.reserve(std::max(subsFor(index + kGroup), GrowingArray<uint16_t>::grownFrom(subs_.size())));
    if (startsGroup && groups_.size() == groups_.capacity()) {
        groups_.reserve(std::max(2 * groups_.size(), std::size_t{4}));
    }
    if (becomesWide && wide_.capacity() - wide_.size() < kGroup) wide_.reserve(2 * wide_.size() + kGroup);

    if (startsGroup) groups_.appendWithinRoom(base);
    if (startsSub) subs_.appendWithinRoom(narrow ? static_cast<uint16_t>(last_ - base) : 0);
    // Must come before the new length is appended: the group's earlier ends are rebuilt from its
    // base and the lengths before this one.
    if (becomesWide) widenLastGroup(index & kGroupMask);
    lengths_.appendWithinRoom(narrow ? static_cast<char8_t>(length) : char8_t{0});
    // Wide groups are numbered from 1, so number 2 with the value at place 3 writes wide_[kGroup +
    // 3]. The byte in lengths_ is 0 there and does not give the value's length.
    if (!narrow) wide_[((groups_.back() >> kWideShift) - 1) * kGroup + (index & kGroupMask)] = end;
    last_ = end;
    countRoom();
}

// Turns the last group wide by adding up the lengths of its first count values from its base. The
// places from count on are left unwritten, to be filled as values are appended.
void ValueEnds::widenLastGroup(std::size_t count) {
    if (wide_.capacity() - wide_.size() < kGroup) wide_.reserve(2 * wide_.size() + kGroup);
    uint64_t& group = groups_[groups_.size() - 1];
    const std::size_t first = (groups_.size() - 1) << kGroupBits;
    uint32_t* full = wide_.data() + wide_.size();
    auto end = static_cast<uint32_t>(group);
    for (std::size_t k = 0; k < count; ++k) {
        end += lengths_[first + k];
        full[k] = end;
    }
    wide_.endAt(full + kGroup);
    // The number is taken after wide_ has grown, so the first wide group gets 1 and 0 remains the
    // mark of a narrow group.
    group |= uint64_t{wide_.size() / kGroup} << kWideShift;
}

// Appends count values of the given lengths, or all of length fill when lengths is null. The
// caller must have reserved room in lengths_, subs_ and groups_, and each length must be below
// kLong. The bytes are copied first and summed from their new place; lengths_ takes its new size
// at the end.
void ValueEnds::appendLengths(const char8_t* lengths, char8_t fill, std::size_t count) {
    std::size_t index = size();
    const std::size_t stop = index + count;
    char8_t* const to = lengths_.data();
    if (lengths != nullptr) {
        std::memcpy(to + index, lengths, count);
    } else {
        std::memset(to + index, static_cast<int>(fill), count);
    }
    uint32_t end = last_;
    // Values index to index + run - 1 (within one subgroup) into the last group.
    auto appendRun = [&](std::size_t run) {
        const std::size_t slot = index & kSubMask;
        if ((index & kGroupMask) == 0) groups_.appendWithinRoom(end);
        const uint64_t group = groups_.back();
        const bool wide = (group >> kWideShift) != 0;
        if (slot == 0) subs_.appendWithinRoom(wide ? 0 : static_cast<uint16_t>(end - static_cast<uint32_t>(group)));
        if (wide) {
            uint32_t* full = wide_.data() + ((group >> kWideShift) - 1) * kGroup;
            for (std::size_t k = index; k < index + run; ++k) {
                end += to[k];
                full[k & kGroupMask] = end;
            }
        } else {
            const char8_t* block = to + (index & ~kSubMask);
            // The run's sum is the difference of two sums from the subgroup's start: for slot 3
            // and a run of 5, the first 8 lengths less the first 3.
            end += sumOfLengths(block, slot + run) - (slot == 0 ? 0 : sumOfLengths(block, slot));
        }
        index += run;
    };
    // Fills up an open subgroup, so that the loop below starts on a subgroup boundary.
    if ((index & kSubMask) != 0) appendRun(std::min(kSub - (index & kSubMask), count));
    // Whole subgroups of narrow groups, a group at a time.
    while (stop - index >= kSub) {
        if ((index & kGroupMask) == 0) groups_.appendWithinRoom(end);
        const uint64_t group = groups_.back();
        if ((group >> kWideShift) != 0) {
            appendRun(kSub);
            continue;
        }
        // Stops at the group's end, where a new base is due, or at the last whole subgroup: with
        // two and a half subgroups left this gives 2, and the half goes to the last appendRun.
        const std::size_t subgroups = std::min(kGroup - (index & kGroupMask), stop - index) >> kSubBits;
        const auto base = static_cast<uint32_t>(group);
        uint16_t* sub = subs_.data() + subs_.size();
        if (lengths == nullptr) {
            // Equal lengths need no summing: with a fill of 5, each subgroup starts 5 * kSub after
            // the one before.
            const uint32_t step = uint32_t{fill} * kSub;
            for (std::size_t s = 0; s < subgroups; ++s, end += step) sub[s] = static_cast<uint16_t>(end - base);
        } else {
            const char8_t* block = to + index;
            for (std::size_t s = 0; s < subgroups; ++s, block += kSub) {
                sub[s] = static_cast<uint16_t>(end - base);
                end += sumOfLengths(block, kSub);
            }
        }
        subs_.endAt(sub + subgroups);
        index += subgroups << kSubBits;
    }
    if (index < stop) appendRun(stop - index);
    lengths_.endAt(to + stop);
    last_ = end;
    countRoom();
}

// Appends source's values first to last - 1 with their ends shifted from from to to, where from is
// the start of value first in source. With from 100 and to 40, an end of 107 becomes 47, the shift
// wrapping round.
void ValueEnds::appendMoved(const ValueEnds& source, std::size_t first, std::size_t last, uint32_t from, uint32_t to) {
    if (first >= last) return;
    const std::size_t before = size();
    // Room first, so that the lengths of source, which may be this, stay where they are.
    reserve(before + (last - first));
    // Ends are sums modulo 2^32 (from may be above to): each is right once
    // the true value is known to fit.
    const uint32_t move = to - from;
    try {
        std::size_t i = first;
        if (to != last_) {
            // The stored length counts from last_, not from to, so the first value's length in
            // source does not serve: its end is pushed and the length worked out anew.
            push_back(source[i] + move);
            ++i;
        }
        while (i < last) {
            std::size_t stop = std::min(last, (i | kGroupMask) + 1);
            const uint64_t group = source.groups_[i >> kGroupBits];
            if ((group >> kWideShift) != 0) {
                // Pushed one by one, since their bytes in lengths_ may not be their lengths.
                // push_back judges each length afresh, so a short value from a wide group can land
                // in a narrow one.
                for (; i < stop; ++i) push_back(source.wideEnd(group, i) + move);
                continue;
            }
            // Narrow groups in a row: their lengths, each below kLong, as they are.
            while (stop < last && (source.groups_[stop >> kGroupBits] >> kWideShift) == 0) {
                stop = std::min(last, stop + kGroup);
            }
            appendLengths(source.lengths_.data() + i, char8_t{0}, stop - i);
            i = stop;
        }
    } catch (...) {
        // reserve makes no room in wide_, so a push that turns a group wide can still fail; the
        // values appended so far are then dropped.
        truncate(before);
        throw;
    }
}

// The values follow on from last_, and each length must be below kLong, as no group is turned wide
// here.
void ValueEnds::appendShortLengths(const char8_t* lengths, std::size_t count) {
    if (count == 0) return;
    const std::size_t before = size();
    reserve(before + count);
    try {
        appendLengths(lengths, char8_t{0}, count);
    } catch (...) {
        truncate(before);
        throw;
    }
}

// Appends count values of step characters each, the first starting at start: from 10 with step 4,
// three values end at 14, 18 and 22. When start is not last_, the first end is pushed, so that its
// length is counted from last_.
void ValueEnds::appendSteps(uint32_t start, uint32_t step, std::size_t count) {
    if (count == 0) return;
    const std::size_t before = size();
    reserve(before + count);
    try {
        std::size_t k = 0;
        if (start != last_) {
            push_back(start + step);
            ++k;
        }
        if (step < kLong) {
            appendLengths(nullptr, static_cast<char8_t>(step), count - k);
        } else {
            for (; k < count; ++k) push_back(last_ + step);
        }
    } catch (...) {
        truncate(before);
        throw;
    }
}

void ValueEnds::copyEnds(std::size_t first, std::size_t last, uint32_t* to) const {
    if (first >= last) return;
    // The end of the value before first, or 0 at the beginning; narrow lengths are added on to it.
    uint32_t end = span(first).start;
    const char8_t* const lengths = lengths_.data();
    std::size_t i = first;
    while (i < last) {
        const uint64_t group = groups_[i >> kGroupBits];
        const std::size_t stop = std::min(last, (i | kGroupMask) + 1);
        if ((group >> kWideShift) != 0) {
            // end is replaced by the full end, not added to, so a narrow group that follows
            // carries on from the right place without reading its base.
            for (; i < stop; ++i) end = *to++ = wideEnd(group, i);
            continue;
        }
        // Four at a time: each end is one load, one addition and one store.
        for (; i + 4 <= stop; i += 4, to += 4) {
            const uint32_t e0 = end + lengths[i];
            const uint32_t e1 = e0 + lengths[i + 1];
            const uint32_t e2 = e1 + lengths[i + 2];
            end = e2 + lengths[i + 3];
            to[0] = e0;
            to[1] = e1;
            to[2] = e2;
            to[3] = end;
        }
        for (; i < stop; ++i) end = *to++ = end + lengths[i];
    }
}

// There must be a value to remove: on an empty sequence size() - 1 wraps round.
void ValueEnds::pop_back() { truncate(size() - 1); }

void ValueEnds::truncate(std::size_t count) {
    lengths_.truncate(count);
    subs_.truncate(subsFor(count));
    groups_.truncate(groupsFor(count));
    // Only the wide groups of groups kept stay: those up to the last wide one kept.
    std::size_t wideGroups = 0;
    // Numbers in wide_ rise with the groups, so the last wide group kept has the highest and thus
    // tells how many to keep: groups numbered 0, 1, 0, 2 keep two. A group cut in part stays wide
    // even if its long value is gone.
    for (std::size_t g = groups_.size(); !wide_.empty() && g-- > 0;) {
        if ((groups_[g] >> kWideShift) != 0) {
            wideGroups = static_cast<std::size_t>(groups_[g] >> kWideShift);
            break;
        }
    }
    wide_.truncate(wideGroups * kGroup);
    // Read after the cuts, which leave what the value at count - 1 needs: its length, its subgroup
    // and group entries, and its wide group if it has one.
    last_ = count == 0 ? 0 : (*this)[count - 1];
    countRoom();
}

// Makes room for count values in all, but none in wide_, as which groups will turn wide is not
// known yet. room_ is recounted because it is bounded by the capacities that have just changed.
void ValueEnds::reserve(std::size_t count) {
    makeLengthRoom(count);
    subs_.reserve(subsFor(count));
    groups_.reserve(groupsFor(count));
    countRoom();
}

void ValueEnds::reserveFilled(std::size_t count) {
    if (count > lengths_.capacity()) lengths_.reserveFilled(lengthRoom(count));
    subs_.reserveFilled(subsFor(count));
    groups_.reserveFilled(groupsFor(count));
    countRoom();
}

}  // namespace dbms
