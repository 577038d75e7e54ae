#include "store/RowSet.h"

#include <functional>
#include <string_view>

namespace dbms {

RowSet::RowSet(const Relation& left, const Relation& right)
    : left_(left),
      right_(right),
      leftRows_(static_cast<std::size_t>(left.getRowCount())) {
    std::size_t rows = leftRows_ + static_cast<std::size_t>(right.getRowCount());
    hashes_.reserve(rows);
    hashRows(left);
    hashRows(right);
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
}

void RowSet::hashRows(const Relation& relation) {
    const std::vector<Attribute>& columns = relation.viewAttributes();
    std::size_t first = hashes_.size();
    hashes_.resize(first + static_cast<std::size_t>(relation.getRowCount()), 0);
    std::hash<std::string_view> hasher;
    for (const Attribute& column : columns) {
        for (std::size_t row = 0; first + row < hashes_.size(); ++row) {
            std::size_t& h = hashes_[first + row];
            h ^= hasher(column.viewValue(row)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
    }
}

bool RowSet::insert(std::size_t row) {
    std::size_t slot = find(row);
    if (slots_[slot] != kEmpty) return false;
    slots_[slot] = static_cast<uint32_t>(row);
    return true;
}

std::size_t RowSet::find(std::size_t row) const {
    std::size_t slot = hashes_[row] & mask_;
    while (slots_[slot] != kEmpty && !equalRows(slots_[slot], row)) slot = (slot + 1) & mask_;
    return slot;
}

std::string_view RowSet::value(std::size_t column, std::size_t row) const {
    if (row < leftRows_) return left_.viewAttributes()[column].viewValue(row);
    return right_.viewAttributes()[column].viewValue(row - leftRows_);
}

bool RowSet::equalRows(std::size_t a, std::size_t b) const {
    if (hashes_[a] != hashes_[b]) return false;
    std::size_t columns = left_.viewAttributes().size();
    for (std::size_t column = 0; column < columns; ++column) {
        if (value(column, a) != value(column, b)) return false;
    }
    return true;
}

}  // namespace dbms
