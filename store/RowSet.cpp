/*
 * Numbers the rows of two relations in one sequence and stores those numbers in an open-addressed
 * table. The constructor hashes the left rows before the right, so that hashes_[n] belongs to row
 * n, and sizes the table once. Insertions and lookups both go through find, which may stop at the
 * first empty slot because slots are never cleared.
 */
#include "store/RowSet.h"

namespace dbms {
namespace {

// How many rows ahead a row's slot is fetched, so that the table's cache
// misses overlap rather than follow one another.
constexpr std::size_t kAhead = 8;

}  // namespace

RowSet::RowSet(const Relation& left, const Relation& right)
    : left_(left),
      right_(right),
      leftRows_(static_cast<std::size_t>(left.getRowCount())),
      columns_(left.viewAttributes().size()) {
    std::size_t rows = leftRows_ + static_cast<std::size_t>(right.getRowCount());
    hashes_.reserve(rows);
    hashRows(left);
    hashRows(right);
    // 20 rows need 40 slots and get 64; the empty ones are what ends the loop in find.
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, Slot{kEmpty, 0});
    mask_ = capacity - 1;
}

void RowSet::hashRows(const Relation& relation) {
    // Column by column, each read from start to end.
    const std::size_t first = hashes_.size();
    hashes_.resize(first + static_cast<std::size_t>(relation.getRowCount()), hasher_.begin());
    // Each row folds its columns in the same order from the same starting value, so equal rows of
    // either relation get equal hashes.
    for (const Attribute& column : relation.viewAttributes()) {
        for (std::size_t row = 0; first + row < hashes_.size(); ++row) {
            uint64_t& hash = hashes_[first + row];
            hash = hasher_.combine(hash, hasher_.text(column.viewValue(row)));
        }
    }
}

bool RowSet::insert(std::size_t row) {
    std::size_t slot = find(row);
    if (slots_[slot].row != kEmpty) return false;
    slots_[slot] = Slot{static_cast<uint32_t>(row), static_cast<uint32_t>(hashes_[row] >> 32)};
    return true;
}

std::size_t RowSet::find(std::size_t row) const {
    if (row + kAhead < hashes_.size()) __builtin_prefetch(&slots_[hashes_[row + kAhead] & mask_]);
    const uint64_t hash = hashes_[row];
    // The slot comes from the low bits and the fingerprint from the high 32, so rows that meet in
    // a slot can mostly be told apart without reading columns.
    const auto fingerprint = static_cast<uint32_t>(hash >> 32);
    std::size_t slot = hash & mask_;
    for (;;) {
        const Slot& at = slots_[slot];
        if (at.row == kEmpty || (at.fingerprint == fingerprint && equalRows(at.row, row))) return slot;
        slot = (slot + 1) & mask_;
    }
}

// With 5 left rows, number 7 is row 2 of the right relation.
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
