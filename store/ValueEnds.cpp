/*
 * Stores a growing list of 32-bit ends in groups, as 16-bit offsets where they fit. The low 32
 * bits of a groups_ entry are the group's base, the end just before its first value; the bits from
 * kWideShift up number its block of full ends in wide_, or are 0 while offsets suffice. pushSlow
 * chooses between the two forms, while appendMoved and appendSteps fill runs of offsets at once
 * and fall back on push_back.
 */
#include "store/ValueEnds.h"

#include <algorithm>

namespace dbms {

void ValueEnds::pushSlow(uint32_t end) {
    const std::size_t index = offsets_.size();
    const std::size_t slot = index & kGroupMask;
    const bool starts = slot == 0;
    const bool wideAlready = !starts && (groups_.back() >> kWideShift) != 0;
    const uint64_t base = starts ? (index == 0 ? 0 : back()) : static_cast<uint32_t>(groups_.back());
    // From base 1000, end 1300 is stored as 300, while end 70000 lies 69000 away, past 65535, and
    // turns the group wide. An end below the base wraps to a huge difference and also goes wide.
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
        // The first block gets number 1, since 0 means that the group has none; the write below
        // subtracts the 1 again.
        group |= uint64_t{wide_.size() / kGroup} << kWideShift;
    }
    // A placeholder: offsets_ keeps one entry per value, so its size still gives the next index.
    offsets_.appendWithinRoom(0);
    wide_[((group >> kWideShift) - 1) * kGroup + slot] = end;
}

// Appends the ends first to last - 1 of source, each moved by to - from: with from 500 and to 200,
// an end of 510 becomes 210.
void ValueEnds::appendMoved(const ValueEnds& source, std::size_t first, std::size_t last, uint32_t from, uint32_t to) {
    const std::size_t before = size();
    reserve(before + (last - first));
    // Ends are sums modulo 2^32 (from may be above to), and so are offsets
    // modulo 2^16: each is right once the true value is known to fit.
    const uint32_t move = to - from;
    try {
        std::size_t i = first;
        while (i < last) {
            const uint64_t group = source.groups_[i >> kGroupBits];
            const std::size_t run = std::min({roomInGroup(), (i | kGroupMask) + 1 - i, last - i});
            if (run != 0 && (group >> kWideShift) == 0) {
                const uint32_t base = openBase();
                const uint32_t sourceBase = static_cast<uint32_t>(group) + move;
                // The last end of the run is the largest.
                if (uint32_t{source.offsets_[i + run - 1]} + sourceBase - base <= UINT16_MAX) {
                    // If the moved source base is 900 and the base here is 1000, shift is 65436
                    // and an offset of 150 wraps to the right one, 50.
                    const auto shift = static_cast<uint16_t>(sourceBase - base);
                    const uint16_t* in = source.offsets_.data() + i;
                    uint16_t* out = openRun(base);
                    for (std::size_t k = 0; k < run; ++k) out[k] = static_cast<uint16_t>(in[k] + shift);
                    offsets_.endAt(out + run);
                    i += run;
                    continue;
                }
            }
            push_back(source[i] + move);
            ++i;
        }
    } catch (...) {
        truncate(before);
        throw;
    }
}

// Appends start + step, start + 2 * step and so on, but not start itself: start 100, step 5 and
// count 3 give 105, 110 and 115.
void ValueEnds::appendSteps(uint32_t start, uint32_t step, std::size_t count) {
    const std::size_t before = size();
    reserve(before + count);
    try {
        std::size_t k = 0;
        uint32_t end = start;  // the end of the last value appended
        while (k < count) {
            const std::size_t run = std::min(roomInGroup(), count - k);
            if (run != 0) {
                const uint32_t base = openBase();
                // Worked out in 64 bits, so that a large step cannot wrap back into range. Only
                // the run's last end needs the test, being the largest.
                if (uint64_t{end} + uint64_t{step} * run - base <= UINT16_MAX) {
                    // In 16 bits throughout, so that the loop runs eight offsets a step.
                    auto offset = static_cast<uint16_t>(end - base);
                    const auto by = static_cast<uint16_t>(step);
                    uint16_t* out = openRun(base);
                    for (std::size_t i = 0; i < run; ++i) {
                        offset = static_cast<uint16_t>(offset + by);
                        out[i] = offset;
                    }
                    offsets_.endAt(out + run);
                    end += static_cast<uint32_t>(run) * step;
                    k += run;
                    continue;
                }
            }
            end += step;
            push_back(end);
            ++k;
        }
    } catch (...) {
        truncate(before);
        throw;
    }
}

// Needs at least one value, since size() - 1 wraps around on an empty list.
void ValueEnds::pop_back() { truncate(size() - 1); }

void ValueEnds::truncate(std::size_t count) {
    offsets_.truncate(count);
    groups_.truncate(groupsFor(count));
    // Only the wide groups of groups kept stay: those up to the last wide one kept.
    std::size_t wideGroups = 0;
    // Blocks are numbered in group order, so the last wide group kept tells how many blocks to
    // keep: groups numbered 1, 0, 2, 0 keep two. A kept group stays wide even if the value that
    // made it so is gone.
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
