#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "store/Relation.h"

namespace dbms {

// A hash set of tuples for union and difference, holding row numbers instead
// of copies of the rows. Rows are numbered across two relations with the same
// attribute count: 0 .. rows(left)-1 are the left relation's rows, the rest the
// right's, so a row of either can be looked up among the rows of the other.
// Both relations must outlive the set and may only grow at their ends.
class RowSet {
public:
    RowSet(const Relation& left, const Relation& right);

    // Adds the row; false when an equal row is in the set already.
    bool insertLeft(std::size_t row) { return insert(row); }
    bool insertRight(std::size_t row) { return insert(leftRows_ + row); }
    bool containsLeft(std::size_t row) const { return rows_.count(row) != 0; }

private:
    struct RowHash {
        const RowSet* set;
        std::size_t operator()(std::size_t row) const { return set->hashes_[row]; }
    };
    struct RowEqual {
        const RowSet* set;
        bool operator()(std::size_t a, std::size_t b) const { return set->equalRows(a, b); }
    };

    bool insert(std::size_t row);
    void hashRows(const Relation& relation);
    const std::string& value(std::size_t column, std::size_t row) const;
    bool equalRows(std::size_t a, std::size_t b) const;

    const Relation& left_;
    const Relation& right_;
    std::size_t leftRows_;
    std::vector<std::size_t> hashes_;
    std::unordered_set<std::size_t, RowHash, RowEqual> rows_;
};

}  // namespace dbms
