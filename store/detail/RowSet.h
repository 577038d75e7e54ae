#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/Relation.h"
#include "store/detail/GrowingArray.h"
#include "store/detail/KeyedHash.h"

namespace dbms {

// A hash set of tuples for union and difference, holding row numbers instead
// of copies of the rows. Rows are numbered across two relations with the same
// attribute count: 0 .. rows(left)-1 are the left relation's rows, the rest the
// right's, so a row of either can be looked up among the rows of the other.
// Both relations and the hashes must outlive the set and must not change
// while it is used.
//
// The rows are hashed once each, a few columns at a time, with the run's keyed hash
// (hashRows), so no choice of rows makes their probes run long. A set is one
// flat table with room for the rows it is to hold at most half full, probed
// linearly; each slot keeps 32 bits of its row's hash beside the row number,
// so that a probe reads the columns only when those bits agree, which for
// unequal rows is about once in four billion. Equal rows have equal hashes, so the rows may be shared out among
// several sets by their hash (partOf), each set holding the rows of one part.
class RowSet {
public:
    // How hashRows reads the columns: a few together, a row at a time (so
    // that a row's hash is loaded and stored once for them), or one column
    // at a time, the plain way that the tests hold the other to.
    enum class ColumnWalk { Together, OneAtATime };
    // Sets hashes[0 .. last - first - 1] to the hashes of rows first .. last
    // - 1; either walk gives the same hashes.
    static void hashRowsInto(const Relation& left, const Relation& right, std::size_t first, std::size_t last,
                             uint64_t* hashes, ColumnWalk walk = ColumnWalk::Together);
    // Sets hashes[first .. last - 1] to the hashes of those rows.
    static void hashRows(const Relation& left, const Relation& right, std::vector<uint64_t>& hashes, std::size_t first,
                         std::size_t last, ColumnWalk walk = ColumnWalk::Together) {
        hashRowsInto(left, right, first, last, hashes.data() + first, walk);
    }
    // Which of 2^bits parts a row of this hash belongs to: its top bits,
    // which leave the slot's bits alone.
    static std::size_t partOf(uint64_t hash, int bits) {
        return bits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits));
    }

    // A set for at most rows rows.
    RowSet(const Relation& left, const Relation& right, std::span<const uint64_t> hashes, std::size_t rows);

    // No row: what insertOrMatch and matchOf give when none matched.
    static constexpr uint32_t kNone = UINT32_MAX;

    // Adds the row; false when an equal row is in the set already.
    bool insertLeft(std::size_t row) { return insert(row, hashes_[row]); }
    bool insertRight(std::size_t row) { return insert(leftRows_ + row, hashes_[leftRows_ + row]); }
    bool containsLeft(std::size_t row) const { return slots_[find(row, hashes_[row])].row != kEmpty; }
    // The same for a row (numbered across both relations) of the hash given,
    // for a set made without hashes, whose caller keeps them where it reads
    // them in order.
    bool insertHashed(std::size_t row, uint64_t hash) { return insert(row, hash); }
    bool containsHashed(std::size_t row, uint64_t hash) const { return slots_[find(row, hash)].row != kEmpty; }
    void prefetchHashed(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    // insertOrMatch and matchOf for such a set: rows are taken as equal when
    // they reach the same slot with the same top 32 bits of their hashes,
    // which the caller checks as it checks those.
    uint32_t insertOrMatchHashed(std::size_t row, uint64_t hash) {
        const std::size_t slot = find<true, true>(row, hash);
        if (slots_[slot].row != kEmpty) return slots_[slot].row;
        slots_[slot] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hash >> 32)};
        return kNone;
    }
    uint32_t matchOfHashed(std::size_t row, uint64_t hash) const { return slots_[find<true, true>(row, hash)].row; }
    // The same with rows taken as equal when their whole hashes are, without
    // reading their values: the caller checks the rows matched, and must not
    // rely on what the set found should any pair differ. A set is filled and
    // asked one way only.
    // Row (numbered across both relations) added, kNone; or else the row
    // matched to it in the set, which is left as it is.
    uint32_t insertOrMatch(std::size_t row) {
        const std::size_t slot = find<true>(row, hashes_[row]);
        if (slots_[slot].row != kEmpty) return slots_[slot].row;
        slots_[slot] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hashes_[row] >> 32)};
        return kNone;
    }
    // The row in the set equal to row (numbered across both), or kNone.
    uint32_t matchOf(std::size_t row) const { return slots_[find<true>(row, hashes_[row])].row; }
    // Fetches the slot where a lookup of row (numbered across both
    // relations) starts, ahead of the lookup: rows are best looked up with
    // the row a few ahead fetched meanwhile, so that the table's cache misses
    // overlap rather than follow one another.
    void prefetch(std::size_t row) const { __builtin_prefetch(&slots_[hashes_[row] & mask_]); }

private:
    static constexpr uint32_t kEmpty = kNone;

    struct Slot {
        uint32_t row;
        uint32_t fingerprint;
    };

    bool insert(std::size_t row, uint64_t hash) {
        const std::size_t slot = find(row, hash);
        if (slots_[slot].row != kEmpty) return false;
        slots_[slot] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hash >> 32)};
        return true;
    }
    // The slot that holds a row equal to row, whose hash is hash (by the hash
    // alone, kByHash), or else the empty slot where row would go.
    template <bool kByHash = false, bool kByFingerprint = false>
    std::size_t find(std::size_t row, uint64_t hash) const {
        const auto fingerprint = static_cast<uint32_t>(hash >> 32);
        std::size_t slot = hash & mask_;
        for (;;) {
            const Slot& at = slots_[slot];
            if (at.row == kEmpty) return slot;
            if (at.fingerprint == fingerprint &&
                (kByFingerprint || (kByHash ? hashes_[at.row] == hash : equalRows(at.row, row))))
                return slot;
            slot = (slot + 1) & mask_;
        }
    }
    [[gnu::noinline]] bool equalRows(std::size_t a, std::size_t b) const;

    const Relation& left_;
    const Relation& right_;
    const uint64_t* hashes_;
    std::size_t leftRows_;
    std::size_t columns_;
    // The count is a power of two. Two relations of at most INT32_MAX rows
    // each number their rows below kEmpty. The table is written whole at
    // once, so its room is supplied in one step (block_memory).
    GrowingArray<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace dbms
