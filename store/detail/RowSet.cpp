#include "store/detail/RowSet.h"

#include <algorithm>

#include "store/io/Bytes.h"

namespace dbms {

void RowSet::hashRows(const Relation& left, const Relation& right, std::size_t first, std::size_t last,
                      uint64_t* hashes) {
    const KeyedHasher hasher;
    const auto leftRows = static_cast<std::size_t>(left.getRowCount());
    std::fill(hashes, hashes + (last - first), hasher.begin());
    // Column by column, each read from start to end in one pass; hashes of
    // rows from .. to - 1 of relation into rowHashes[0 ..].
    auto hashPart = [&](const Relation& relation, std::size_t from, std::size_t to, uint64_t* rowHashes) {
        if (from >= to) return;
        for (const Attribute& column : relation.viewAttributes()) {
            column.forEachValue(from, to, [&](std::size_t row, std::string_view value) {
                rowHashes[row - from] = hasher.extend(rowHashes[row - from], value);
            });
        }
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
