#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/KeyedHash.h"
#include "store/Relation.h"

namespace dbms {

// A hash set of tuples for union and difference, holding row numbers instead
// of copies of the rows. Rows are numbered across two relations with the same
// attribute count: 0 .. rows(left)-1 are the left relation's rows, the rest the
// right's, so a row of either can be looked up among the rows of the other.
// Both relations must outlive the set and must not change while it is used.
//
// The set is one flat table with room for every row of both relations at
// most half full, probed linearly. Rows are hashed once each, column by
// column, with the run's keyed hash, so no choice of rows makes their probes
// run long; each slot keeps 32 bits of its row's hash beside the row number,
// so that a probe reads the columns only when those bits agree, which for
// unequal rows is once in four billion. Rows are best looked up in order:
// the slot of a row a few ahead is fetched while the current one is probed.
class RowSet {
public:
    RowSet(const Relation& left, const Relation& right);

    // Adds the row; false when an equal row is in the set already.
    bool insertLeft(std::size_t row) { return insert(row); }
    bool insertRight(std::size_t row) { return insert(leftRows_ + row); }
    bool containsLeft(std::size_t row) const { return slots_[find(row)].row != kEmpty; }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;

    struct Slot {
        uint32_t row;
        uint32_t fingerprint;
    };

    bool insert(std::size_t row);
    void hashRows(const Relation& relation);
    // The slot that holds a row equal to row, or else the empty slot where row would go.
    std::size_t find(std::size_t row) const;
    std::string_view value(std::size_t column, std::size_t row) const;
    bool equalRows(std::size_t a, std::size_t b) const;

    const Relation& left_;
    const Relation& right_;
    std::size_t leftRows_;
    std::size_t columns_;
    KeyedHasher hasher_;
    std::vector<uint64_t> hashes_;
    // The count is a power of two. Two relations of at most INT32_MAX rows
    // each number their rows below kEmpty.
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace dbms
