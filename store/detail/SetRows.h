#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/Relation.h"

namespace dbms {

// The rows that union and difference take from their operands, which have as
// many attributes: for union (unite), the runs of the second operand's rows
// that have no equal row among the first operand's rows or the second's before
// them; for difference, the runs of the first operand's rows that have no
// equal row in the second. Rows are hashed and looked up in a RowSet. On
// threads > 1 threads the rows are hashed a part of them a task, then shared
// out by their hash among sets of their own, a set a task: equal rows meet in
// the same set, and each set takes its rows in order, so the runs are the
// same whatever the number of threads.
//
// On one thread, rows are looked up by their whole hash alone, and the pairs
// of rows so matched are compared afterwards column by column, so that the
// comparisons walk one column at a time rather than across every column's
// memory for each pair, and a pair's values are found in a column without
// the work of stepping through the rest of the row's; should any pair differ
// (two rows of one 64-bit hash), the rows are looked up again comparing
// values. equality chooses (the tests hold each way to the other): Either is
// column by column.
enum class Equality { Either, RowByRow, ColumnByColumn };

// Two rows numbered across both operands, the first operand's rows first:
// a row in the set (inSet) and a row looked up later that its hash matched.
struct RowMatch {
    uint32_t inSet;
    uint32_t row;
};
// Whether the two rows of each match have equal values.
bool matchedRowsEqual(const Relation& first, const Relation& second, const std::vector<RowMatch>& matches);
std::vector<RowRun> setOperationRows(const Relation& first, const Relation& second, bool unite, std::size_t threads,
                                     Equality equality = Equality::Either);

}  // namespace dbms
