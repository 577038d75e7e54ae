#pragma once

#include <cstddef>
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
std::vector<RowRun> setOperationRows(const Relation& first, const Relation& second, bool unite, std::size_t threads);

}  // namespace dbms
