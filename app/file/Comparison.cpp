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
// column, so that each pass reads one column of each; limit when none.
std::size_t firstParting(const Relation& expected, const Relation& actual, std::size_t limit) {
    const std::vector<Attribute>& left = expected.viewAttributes();
    const std::vector<Attribute>& right = actual.viewAttributes();
    for (std::size_t k = 0; k < left.size() && limit > 0; ++k) {
        const Attribute& mine = left[k];
        const Attribute& theirs = right[k];
        for (std::size_t row = 0; row < limit; ++row) {
            if (mine.viewValue(row) != theirs.viewValue(row)) {
                limit = row;
                break;
            }
        }
    }
    return limit;
}

// The tuples of both relations counted in one hash table. Rows are numbered
// across the two: 0 .. expectedRows - 1 are the expected relation's, the
// rest the actual one's. A slot holds the first row of its tuple, 32 bits of
// the tuple's hash (so that rows are compared only when those agree) and how
// often each side holds it; the table is at most half full and probed linearly.
class TupleCounts {
public:
    TupleCounts(const Relation& expected, const Relation& actual, std::size_t expectedRows, std::size_t actualRows)
        : expected_(expected), actual_(actual), expectedRows_(expectedRows) {
        std::size_t size = 16;
        while (size < 2 * (expectedRows + actualRows)) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }

    // Counts the rows first .. last - 1 of one side, numbered across both.
    void count(std::size_t first, std::size_t last, bool expectedSide, bool asSets) {
        std::vector<uint64_t> hashes;
        for (std::size_t from = first; from < last; from += kBlock) {
            const std::size_t to = std::min(last, from + kBlock);
            hashRows(from, to, hashes);
            for (std::size_t row = from; row < to; ++row) {
                Slot& slot = slots_[find(row, hashes[row - from])];
                if (slot.row == kEmpty) {
                    slot.row = static_cast<uint32_t>(row);
                    slot.fingerprint = static_cast<uint32_t>(hashes[row - from] >> 32);
                }
                tally(slot, expectedSide, asSets);
            }
        }
    }
    // How many tuples the two sides hold a different number of times (as
    // multisets), or only one side holds (as sets).
    std::size_t unbalanced() const { return unbalanced_; }

    // The tuples that the side of rows first .. last - 1 holds more often
    // (as multisets) or alone (as sets), in the order of their first rows.
    RelationDifference::OnlyIn surplus(std::size_t first, std::size_t last, bool expectedSide, bool asSets) {
        RelationDifference::OnlyIn only;
        std::vector<uint64_t> hashes;
        for (std::size_t from = first; from < last; from += kBlock) {
            const std::size_t to = std::min(last, from + kBlock);
            hashRows(from, to, hashes);
            for (std::size_t row = from; row < to; ++row) {
                Slot& slot = slots_[find(row, hashes[row - from])];
                uint32_t& mine = expectedSide ? slot.expected : slot.actual;
                const uint32_t theirs = expectedSide ? slot.actual : slot.expected;
                if (mine == 0 || (asSets ? theirs != 0 : mine <= theirs)) continue;
                const std::size_t times = asSets ? mine : mine - theirs;
                ++only.distinct;
                only.tuples += times;
                if (only.shown.size() < RelationDifference::kShown) only.shown.push_back({row - first, times});
                // Its later rows are not counted again.
                mine = asSets ? 0 : theirs;
            }
        }
        return only;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr std::size_t kBlock = 4096;
    struct Slot {
        uint32_t row = kEmpty;
        uint32_t fingerprint = 0;
        uint32_t expected = 0;
        uint32_t actual = 0;
    };

    void tally(Slot& slot, bool expectedSide, bool asSets) {
        uint32_t& mine = expectedSide ? slot.expected : slot.actual;
        const uint32_t theirs = expectedSide ? slot.actual : slot.expected;
        if (asSets) {
            if (mine == 0) {
                if (theirs == 0) ++unbalanced_;
                if (theirs != 0) --unbalanced_;
            }
        } else {
            if (mine == theirs) ++unbalanced_;
            if (mine + 1 == theirs) --unbalanced_;
        }
        ++mine;
    }

    const Relation& relationOf(std::size_t row) const { return row < expectedRows_ ? expected_ : actual_; }
    std::size_t rowIn(std::size_t row) const { return row < expectedRows_ ? row : row - expectedRows_; }

    // Sets hashes[i] to the hash of row from + i, column by column.
    void hashRows(std::size_t from, std::size_t to, std::vector<uint64_t>& hashes) const {
        hashes.assign(to - from, hasher_.begin());
        const Relation& relation = relationOf(from);
        const std::size_t start = rowIn(from);
        for (const Attribute& attribute : relation.viewAttributes()) {
            attribute.forEachValue(start, start + (to - from), [&](std::size_t i, std::string_view value) {
                uint64_t& hash = hashes[i - start];
                hash = hasher_.extend(hash, value);
            });
        }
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
    KeyedHasher hasher_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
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
    TupleCounts counts(expected, actual, expectedRows, actualRows);
    counts.count(0, expectedRows, true, asSets);
    counts.count(expectedRows, expectedRows + actualRows, false, asSets);
    if (!asSets && !sameCount) {
        difference.kind = RelationDifference::Kind::Count;
    } else if (counts.unbalanced() != 0) {
        difference.kind = RelationDifference::Kind::Tuples;
    } else {
        return difference;
    }
    difference.onlyExpected = counts.surplus(0, expectedRows, true, asSets);
    difference.onlyActual = counts.surplus(expectedRows, expectedRows + actualRows, false, asSets);
    return difference;
}

}  // namespace dbms
