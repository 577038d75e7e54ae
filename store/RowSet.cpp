#include "store/RowSet.h"

#include "store/KeyedHash.h"

namespace dbms {

RowSet::RowSet(const Relation& left, const Relation& right)
    : left_(left),
      right_(right),
      leftRows_(static_cast<std::size_t>(left.getRowCount())),
      columns_(left.viewAttributes().size()) {
    std::size_t rows = leftRows_ + static_cast<std::size_t>(right.getRowCount());
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, Slot{kEmpty, 0});
    mask_ = capacity - 1;
}

uint64_t RowSet::hashRow(std::size_t row) const {
    KeyedHash hash;
    for (std::size_t column = 0; column < columns_; ++column) {
        std::string_view text = value(column, row);
        hash.add(text);
        hash.addWord(text.size());
    }
    return hash.finish();
}

bool RowSet::insert(std::size_t row) {
    uint64_t hash = hashRow(row);
    std::size_t slot = find(row, hash);
    if (slots_[slot].row != kEmpty) return false;
    slots_[slot] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hash >> 32)};
    return true;
}

bool RowSet::containsLeft(std::size_t row) const { return slots_[find(row, hashRow(row))].row != kEmpty; }

std::size_t RowSet::find(std::size_t row, uint64_t hash) const {
    const auto fingerprint = static_cast<uint32_t>(hash >> 32);
    std::size_t slot = hash & mask_;
    for (;;) {
        const Slot& at = slots_[slot];
        if (at.row == kEmpty || (at.fingerprint == fingerprint && equalRows(at.row, row))) return slot;
        slot = (slot + 1) & mask_;
    }
}

std::string_view RowSet::value(std::size_t column, std::size_t row) const {
    if (row < leftRows_) return left_.viewAttributes()[column].viewValue(row);
    return right_.viewAttributes()[column].viewValue(row - leftRows_);
}

bool RowSet::equalRows(std::size_t a, std::size_t b) const {
    for (std::size_t column = 0; column < columns_; ++column) {
        if (value(column, a) != value(column, b)) return false;
    }
    return true;
}

}  // namespace dbms
