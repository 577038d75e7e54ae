#include "store/RowSet.h"

#include <functional>
#include <string_view>

namespace dbms {

RowSet::RowSet(const Relation& left, const Relation& right)
    : left_(left),
      right_(right),
      leftRows_(static_cast<std::size_t>(left.getRowCount())),
      rows_(0, RowHash{this}, RowEqual{this}) {
    hashes_.reserve(leftRows_ + static_cast<std::size_t>(right.getRowCount()));
    hashRows(left);
    hashRows(right);
}

void RowSet::hashRows(const Relation& relation) {
    const std::vector<Attribute>& columns = relation.viewAttributes();
    std::size_t first = hashes_.size();
    hashes_.resize(first + static_cast<std::size_t>(relation.getRowCount()), 0);
    std::hash<std::string_view> hasher;
    for (const Attribute& column : columns) {
        const std::vector<std::string>& values = column.viewValues();
        for (std::size_t row = 0; first + row < hashes_.size(); ++row) {
            std::size_t& h = hashes_[first + row];
            h ^= hasher(values[row]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
    }
}

bool RowSet::insert(std::size_t row) {
    if (rows_.empty()) rows_.reserve(hashes_.size());
    return rows_.insert(row).second;
}

const std::string& RowSet::value(std::size_t column, std::size_t row) const {
    if (row < leftRows_) return left_.viewAttributes()[column].viewValues()[row];
    return right_.viewAttributes()[column].viewValues()[row - leftRows_];
}

bool RowSet::equalRows(std::size_t a, std::size_t b) const {
    std::size_t columns = left_.viewAttributes().size();
    for (std::size_t column = 0; column < columns; ++column) {
        if (value(column, a) != value(column, b)) return false;
    }
    return true;
}

}  // namespace dbms
