#include "app/file/Comparison.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "store/detail/KeyedHash.h"

namespace dbms {
namespace {

bool sameAttributes(const Relation& expected, const Relation& actual) {
    const std::vector<Attribute>& left = expected.viewAttributes();
    const std::vector<Attribute>& right = actual.viewAttributes();
    if (left.size() != right.size()) return false;
    for (std::size_t k = 0; k < left.size(); ++k) {
        if (left[k].getName() != right[k].getName() || left[k].getTypeLine() != right[k].getTypeLine()) return false;
    }
    return true;
}

// The first row below limit in which the two relations part, column by
// column, so that each pass reads one column of each; limit when none. The
// values of a column are taken a block at a time, each side in one pass
// over its ends, rather than found one by one.
std::size_t firstParting(const Relation& expected, const Relation& actual, std::size_t limit) {
    constexpr std::size_t kBlock = 4096;
    const std::vector<Attribute>& left = expected.viewAttributes();
    const std::vector<Attribute>& right = actual.viewAttributes();
    std::vector<std::string_view> theirs(kBlock);
    for (std::size_t k = 0; k < left.size(); ++k) {
        for (std::size_t from = 0; from < limit; from += kBlock) {
            const std::size_t to = std::min(limit, from + kBlock);
            right[k].forEachValue(from, to,
                                  [&](std::size_t row, std::string_view value) { theirs[row - from] = value; });
            std::size_t parting = to;
            left[k].forEachValue(from, to, [&](std::size_t row, std::string_view value) {
                if (parting == to && value != theirs[row - from]) parting = row;
            });
            if (parting < to) {
                limit = parting;
                break;
            }
        }
    }
    return limit;
}

// The tuples of both relations counted in one hash table. Rows are numbered
// across the two: 0 .. expectedRows - 1 are the expected relation's, the
// rest the actual one's. A slot holds the first row of its tuple, 32 bits of
// the tuple's hash (so that rows are compared only when those agree) and a
// tally of how the two sides hold it. As multisets the tally is the
// expected side's count less the actual side's; as sets it is the count of
// the one side that holds the tuple (negative for the actual side) until
// both do, and then kBoth. The table is at most half full, probed linearly,
// and starts with room for the larger side's rows, so that two relations of
// the same tuples never make it grow.
class TupleCounts {
public:
    TupleCounts(const Relation& expected, const Relation& actual, std::size_t expectedRows, bool asSets)
        : expected_(expected), actual_(actual), expectedRows_(expectedRows), asSets_(asSets) {}

    // Counts the rows first .. last - 1 of one side, numbered across both.
    void count(std::size_t first, std::size_t last, bool expectedSide) {
        reserve(last - first);
        std::vector<uint64_t> hashes;
        for (std::size_t from = first; from < last; from += kBlock) {
            const std::size_t to = std::min(last, from + kBlock);
            hashRows(from, to, hashes);
            for (std::size_t row = from; row < to; ++row) {
                const uint64_t hash = hashes[row - from];
                std::size_t at = find(row, hash);
                if (slots_[at].row == kEmpty) {
                    if (2 * (used_ + 1) > slots_.size()) {
                        grow();
                        at = find(row, hash);
                    }
                    slots_[at] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hash >> 32), 0};
                    ++used_;
                }
                tally(slots_[at].tally, expectedSide);
            }
        }
    }
    // How many tuples the two sides hold a different number of times (as
    // multisets), or only one side holds (as sets).
    std::size_t unbalanced() const { return unbalanced_; }

    // The tuples that the side of rows first .. last - 1 holds more often
    // (as multisets) or alone (as sets), in the order of their first rows.
    RelationDifference::OnlyIn surplus(std::size_t first, std::size_t last, bool expectedSide) {
        RelationDifference::OnlyIn only;
        std::vector<uint64_t> hashes;
        for (std::size_t from = first; from < last; from += kBlock) {
            const std::size_t to = std::min(last, from + kBlock);
            hashRows(from, to, hashes);
            for (std::size_t row = from; row < to; ++row) {
                int32_t& tally = slots_[find(row, hashes[row - from])].tally;
                if (tally == kBoth || tally == 0 || (tally > 0) != expectedSide) continue;
                const std::size_t times =
                    tally > 0 ? static_cast<std::size_t>(tally) : 0 - static_cast<std::size_t>(tally);
                ++only.distinct;
                only.tuples += times;
                if (only.shown.size() < RelationDifference::kShown) only.shown.push_back({row - first, times});
                // Its later rows are not counted again.
                tally = asSets_ ? kBoth : 0;
            }
        }
        return only;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr int32_t kBoth = INT32_MIN;
    static constexpr std::size_t kBlock = 4096;
    struct Slot {
        uint32_t row = kEmpty;
        uint32_t fingerprint = 0;
        int32_t tally = 0;
    };

    void tally(int32_t& tally, bool expectedSide) {
        const int32_t step = expectedSide ? 1 : -1;
        if (!asSets_) {
            if (tally == 0) ++unbalanced_;
            tally += step;
            if (tally == 0) --unbalanced_;
        } else if (tally == 0) {
            ++unbalanced_;
            tally = step;
        } else if (tally != kBoth && (tally > 0) != expectedSide) {
            --unbalanced_;
            tally = kBoth;
        } else if (tally != kBoth) {
            tally += step;
        }
    }

    // Room for rows more distinct tuples, or for as many as the table holds, whichever is more.
    void reserve(std::size_t rows) {
        std::size_t size = 16;
        while (size < 2 * rows) size *= 2;
        if (size > slots_.size()) rehash(size);
    }
    void grow() { rehash(2 * slots_.size()); }
    void rehash(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        mask_ = size - 1;
        for (const Slot& slot : old) {
            if (slot.row == kEmpty) continue;
            std::size_t at = hashOf(slot.row) & mask_;
            while (slots_[at].row != kEmpty) at = (at + 1) & mask_;
            slots_[at] = slot;
        }
    }

    const Relation& relationOf(std::size_t row) const { return row < expectedRows_ ? expected_ : actual_; }
    std::size_t rowIn(std::size_t row) const { return row < expectedRows_ ? row : row - expectedRows_; }

    // Sets hashes[i] to the hash of row from + i, column by column.
    void hashRows(std::size_t from, std::size_t to, std::vector<uint64_t>& hashes) const {
        hashes.assign(to - from, hasher_.begin());
        const std::size_t start = rowIn(from);
        for (const Attribute& attribute : relationOf(from).viewAttributes()) {
            attribute.forEachValue(start, start + (to - from), [&](std::size_t i, std::string_view value) {
                uint64_t& hash = hashes[i - start];
                hash = hasher_.extend(hash, value);
            });
        }
    }
    // The hash of one row, as hashRows makes it.
    uint64_t hashOf(std::size_t row) const {
        uint64_t hash = hasher_.begin();
        for (const Attribute& attribute : relationOf(row).viewAttributes()) {
            hash = hasher_.extend(hash, attribute.viewValue(rowIn(row)));
        }
        return hash;
    }

    bool equalRows(std::size_t a, std::size_t b) const {
        const std::vector<Attribute>& left = relationOf(a).viewAttributes();
        const std::vector<Attribute>& right = relationOf(b).viewAttributes();
        const std::size_t rowA = rowIn(a);
        const std::size_t rowB = rowIn(b);
        for (std::size_t k = 0; k < left.size(); ++k) {
            if (left[k].viewValue(rowA) != right[k].viewValue(rowB)) return false;
        }
        return true;
    }

    // The slot of the tuple of row, or the empty slot where it would go.
    std::size_t find(std::size_t row, uint64_t hash) const {
        const auto fingerprint = static_cast<uint32_t>(hash >> 32);
        std::size_t slot = hash & mask_;
        for (;;) {
            const Slot& at = slots_[slot];
            if (at.row == kEmpty || (at.fingerprint == fingerprint && equalRows(at.row, row))) return slot;
            slot = (slot + 1) & mask_;
        }
    }

    const Relation& expected_;
    const Relation& actual_;
    std::size_t expectedRows_;
    bool asSets_;
    KeyedHasher hasher_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
    std::size_t unbalanced_ = 0;
};

}  // namespace

std::size_t rowsOf(const Relation& relation) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    if (attributes.empty()) return 0;
    auto rows = static_cast<std::size_t>(attributes.front().getSize());
    for (const Attribute& attribute : attributes) rows = std::min(rows, static_cast<std::size_t>(attribute.getSize()));
    return rows;
}

RelationDifference compareRelations(const Relation& expected, const Relation& actual, TupleOrder order) {
    RelationDifference difference;
    difference.expectedRows = rowsOf(expected);
    difference.actualRows = rowsOf(actual);
    if (!sameAttributes(expected, actual)) {
        difference.kind = RelationDifference::Kind::Attributes;
        return difference;
    }
    const std::size_t expectedRows = difference.expectedRows;
    const std::size_t actualRows = difference.actualRows;
    const bool sameCount = expectedRows == actualRows;
    if (order == TupleOrder::List) {
        const std::size_t shorter = std::min(expectedRows, actualRows);
        difference.partingRow = firstParting(expected, actual, shorter);
        if (!sameCount) {
            difference.kind = RelationDifference::Kind::Count;
        } else if (difference.partingRow < shorter) {
            difference.kind = RelationDifference::Kind::Tuples;
        }
        return difference;
    }
    const bool asSets = order == TupleOrder::Set;
    if (expected.viewAttributes().empty()) return difference;
    TupleCounts counts(expected, actual, expectedRows, asSets);
    counts.count(0, expectedRows, true);
    counts.count(expectedRows, expectedRows + actualRows, false);
    if (!asSets && !sameCount) {
        difference.kind = RelationDifference::Kind::Count;
    } else if (counts.unbalanced() != 0) {
        difference.kind = RelationDifference::Kind::Tuples;
    } else {
        return difference;
    }
    difference.onlyExpected = counts.surplus(0, expectedRows, true);
    difference.onlyActual = counts.surplus(expectedRows, expectedRows + actualRows, false);
    return difference;
}

}  // namespace dbms
