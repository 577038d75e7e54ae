#include "store/ValueEnds.h"

#include <algorithm>

namespace dbms {

void ValueEnds::pushSlow(uint32_t end) {
    const std::size_t index = offsets_.size();
    const std::size_t slot = index & kGroupMask;
    const bool starts = slot == 0;
    const bool wideAlready = !starts && (groups_.back() >> kWideShift) != 0;
    const uint64_t base = starts ? (index == 0 ? 0 : back()) : static_cast<uint32_t>(groups_.back());
    const bool narrow = !wideAlready && uint64_t{end} - base <= UINT16_MAX;
    const bool becomesWide = !wideAlready && !narrow;
    // Room in every array that changes, before any changes: nothing fails after.
    if (index == offsets_.capacity()) offsets_.reserve(std::max(2 * index, std::size_t{16}));
    if (starts && groups_.size() == groups_.capacity()) groups_.reserve(std::max(2 * groups_.size(), std::size_t{4}));
    if (becomesWide && wide_.capacity() - wide_.size() < kGroup) wide_.reserve(2 * wide_.size() + kGroup);

    if (starts) groups_.appendWithinRoom(base);
    uint64_t& group = groups_[groups_.size() - 1];
    if (narrow) {
        offsets_.appendWithinRoom(static_cast<uint16_t>(end - base));
        return;
    }
    if (becomesWide) {
        // The group's ends so far become full ones.
        uint32_t* full = wide_.makeRoom(kGroup);
        const std::size_t first = index - slot;
        for (std::size_t i = first; i < index; ++i) full[i - first] = static_cast<uint32_t>(base + offsets_[i]);
        wide_.endAt(full + kGroup);
        group |= uint64_t{wide_.size() / kGroup} << kWideShift;
    }
    offsets_.appendWithinRoom(0);
    wide_[((group >> kWideShift) - 1) * kGroup + slot] = end;
}

void ValueEnds::pop_back() { truncate(size() - 1); }

void ValueEnds::truncate(std::size_t count) {
    offsets_.truncate(count);
    groups_.truncate(groupsFor(count));
    // Only the wide groups of groups kept stay: those up to the last wide one kept.
    std::size_t wideGroups = 0;
    for (std::size_t g = groups_.size(); !wide_.empty() && g-- > 0;) {
        if ((groups_[g] >> kWideShift) != 0) {
            wideGroups = static_cast<std::size_t>(groups_[g] >> kWideShift);
            break;
        }
    }
    wide_.truncate(wideGroups * kGroup);
}

void ValueEnds::reserve(std::size_t count) {
    offsets_.reserve(count);
    groups_.reserve(groupsFor(count));
}

void ValueEnds::reserveFilled(std::size_t count) {
    offsets_.reserveFilled(count);
    groups_.reserveFilled(groupsFor(count));
}

}  // namespace dbms
