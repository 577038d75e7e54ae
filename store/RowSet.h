#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/Relation.h"

namespace dbms {

// A hash set of tuples for union and difference, holding row numbers instead
// of copies of the rows. Rows are numbered across two relations with the same
// attribute count: 0 .. rows(left)-1 are the left relation's rows, the rest the
// right's, so a row of either can be looked up among the rows of the other.
// Both relations must outlive the set and must not change while it is used.
//
// The set is one flat table with room for every row of both relations at
// most half full, probed linearly; each row's hash is computed once.
class RowSet {
public:
    RowSet(const Relation& left, const Relation& right);

    // Adds the row; false when an equal row is in the set already.
    bool insertLeft(std::size_t row) { return insert(row); }
    bool insertRight(std::size_t row) { return insert(leftRows_ + row); }
    bool containsLeft(std::size_t row) const { return slots_[find(row)] != kEmpty; }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;

    bool insert(std::size_t row);
    // The slot that holds a row equal to row, or else the empty slot where row would go.
    std::size_t find(std::size_t row) const;
    void hashRows(const Relation& relation);
    std::string_view value(std::size_t column, std::size_t row) const;
    bool equalRows(std::size_t a, std::size_t b) const;

    const Relation& left_;
    const Relation& right_;
    std::size_t leftRows_;
    std::vector<std::size_t> hashes_;
    // Row numbers, or kEmpty; the count is a power of two. Two relations of
    // at most INT32_MAX rows each number their rows below kEmpty.
    std::vector<uint32_t> slots_;
    std::size_t mask_ = 0;
};

}  // namespace dbms
