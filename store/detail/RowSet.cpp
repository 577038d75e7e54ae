#include "store/detail/RowSet.h"

#include <algorithm>
#include <array>

#include "store/io/Bytes.h"

namespace dbms {

namespace {

// Extends rowHashes[row - from] (or, fresh, the hasher's start) by the values
// of columns[0 .. kColumns - 1] of rows from to to - 1: the columns are read
// together, a row at a time, so that each row's hash is loaded and stored
// once for kColumns values.
// Out of line: inlined into hashRows, its loop loses registers to the rest.
template <std::size_t kColumns, bool kFresh>
[[gnu::noinline]] void hashColumns(const KeyedHasher& hasher, const Attribute* columns, std::size_t from,
                                   std::size_t to, uint64_t* rowHashes) {
    std::array<const Attribute*, kColumns> group{};
    for (std::size_t k = 0; k < kColumns; ++k) group[k] = columns + k;
    // The row's hash so far held in the visit itself, by value.
    Attribute::forEachRow<kColumns>(group, from, to,
                                    [hasher, rowHashes, from, hash = uint64_t{0}](std::size_t row, auto k,
                                                                                  std::string_view value) mutable {
                                        if constexpr (k == 0) hash = kFresh ? hasher.begin() : rowHashes[row - from];
                                        hash = hasher.extend(hash, value);
                                        if constexpr (k == kColumns - 1) rowHashes[row - from] = hash;
                                    });
}

}  // namespace

void RowSet::hashRowsInto(const Relation& left, const Relation& right, std::size_t first, std::size_t last,
                          uint64_t* hashes, ColumnWalk walk) {
    const KeyedHasher hasher;
    const auto leftRows = static_cast<std::size_t>(left.getRowCount());
    // Four columns at a time, each read from start to end in one pass; or,
    // plainly, one column at a time. Rows from .. to - 1 of relation into
    // rowHashes[0 ..].
    auto hashPart = [&](const Relation& relation, std::size_t from, std::size_t to, uint64_t* rowHashes) {
        if (from >= to) return;
        const std::vector<Attribute>& columns = relation.viewAttributes();
        const std::size_t count = columns.size();
        if (walk == ColumnWalk::OneAtATime) {
            std::fill(rowHashes, rowHashes + (to - from), hasher.begin());
            for (const Attribute& column : columns) {
                column.forEachValue(from, to, [&](std::size_t row, std::string_view value) {
                    rowHashes[row - from] = hasher.extend(rowHashes[row - from], value);
                });
            }
            return;
        }
        if (count == 0) {
            std::fill(rowHashes, rowHashes + (to - from), hasher.begin());
            return;
        }
        const Attribute* const at = columns.data();
        std::size_t k = 0;
        switch (count % 4) {
            case 1:
                hashColumns<1, true>(hasher, at, from, to, rowHashes);
                k = 1;
                break;
            case 2:
                hashColumns<2, true>(hasher, at, from, to, rowHashes);
                k = 2;
                break;
            case 3:
                hashColumns<3, true>(hasher, at, from, to, rowHashes);
                k = 3;
                break;
            default:
                hashColumns<4, true>(hasher, at, from, to, rowHashes);
                k = 4;
                break;
        }
        for (; k < count; k += 4) hashColumns<4, false>(hasher, at + k, from, to, rowHashes);
    };
    hashPart(left, first, std::min(last, leftRows), hashes);
    if (last > leftRows) {
        const std::size_t from = std::max(first, leftRows);
        hashPart(right, from - leftRows, last - leftRows, hashes + (from - first));
    }
}

RowSet::RowSet(const Relation& left, const Relation& right, std::span<const uint64_t> hashes, std::size_t rows)
    : left_(left),
      right_(right),
      hashes_(hashes.data()),
      leftRows_(static_cast<std::size_t>(left.getRowCount())),
      columns_(left.viewAttributes().size()) {
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.reserveFilled(capacity);
    Slot* const slots = slots_.makeRoom(capacity);
    std::fill_n(slots, capacity, Slot{kEmpty, 0});
    slots_.endAt(slots + capacity);
    mask_ = capacity - 1;
}

// With 10 left rows, number 12 means row 2 of the right relation. Both relations must have
// columns_ attributes.
bool RowSet::equalRows(std::size_t a, std::size_t b) const {
    const Attribute* const columnsA = (a < leftRows_ ? left_ : right_).viewAttributes().data();
    const Attribute* const columnsB = (b < leftRows_ ? left_ : right_).viewAttributes().data();
    const std::size_t rowA = a < leftRows_ ? a : a - leftRows_;
    const std::size_t rowB = b < leftRows_ ? b : b - leftRows_;
    for (std::size_t k = 0; k < columns_; ++k) {
        if (!sameText(columnsA[k].viewValue(rowA), columnsB[k].viewValue(rowB))) return false;
    }
    return true;
}

}  // namespace dbms
