#include "store/detail/ColumnFromRuns.h"

#include <algorithm>

#include "store/io/Interrupt.h"

namespace dbms {
namespace {

// Whether the rows of runs (of taken rows in all) are better appended by one
// walk over their source's values, from the first run's first row to the
// last run's end, than a run at a time: a run costs some hundreds of
// instructions to copy, a row walked past a few, a row walked and taken some
// twenty. Rows taken in a random order make many short runs.
bool walkPays(const std::vector<RowRun>& runs, std::size_t taken) {
    if (runs.empty()) return false;
    const std::size_t span = runs.back().last - runs.front().first;
    return span + 4 * taken < 48 * runs.size();
}

// Calls take(value) for the values of the rows of runs of from, in order,
// by that walk.
template <typename Take>
void walkRuns(const Attribute& from, const std::vector<RowRun>& runs, Take take) {
    constexpr std::size_t kSlice = 4096;
    if (runs.empty()) return;
    const RowRun* run = runs.data();
    const std::size_t last = runs.back().last;
    for (std::size_t slice = runs.front().first; slice < last; slice += kSlice) {
        pollInterrupt();
        from.forEachValue(slice, std::min(last, slice + kSlice), [&](std::size_t row, std::string_view value) {
            // The runs are in order and apart: a row past one run is at most
            // the first of the next.
            if (row >= run->last) ++run;
            if (row >= run->first) take(value);
        });
    }
}

// The characters of the values of the rows of runs of from: by the walk, or
// a run at a time.
std::size_t textOfRuns(const Attribute& from, const std::vector<RowRun>& runs, bool walk) {
    std::size_t bytes = 0;
    if (walk) {
        walkRuns(from, runs, [&](std::string_view value) { bytes += value.size(); });
    } else {
        for (const RowRun& run : runs) bytes += from.textOf(run.first, run.last);
    }
    return bytes;
}

// The rows of runs of from appended to column, a run at a time or by a walk.
void appendRuns(Attribute& column, const Attribute& from, const std::vector<RowRun>& runs, bool walk) {
    if (walk) {
        walkRuns(from, runs, [&](std::string_view value) { column.addCell(value); });
        return;
    }
    // A run of one row, as rows taken one in two make, costs less as one value.
    forEachPolled(runs.size(), [&](std::size_t r) {
        const RowRun& run = runs[r];
        if (run.last - run.first == 1) {
            column.addCell(from.viewValue(run.first));
        } else {
            column.appendRange(from, run.first, run.last);
        }
    });
}

std::size_t rowsOf(const std::vector<RowRun>& runs) {
    std::size_t rows = 0;
    for (const RowRun& run : runs) rows += run.last - run.first;
    return rows;
}

}  // namespace

Attribute columnFromRuns(const Attribute& a, const std::vector<RowRun>& firstRuns, const Attribute& b,
                         const std::vector<RowRun>& secondRuns, RunCopy copy) {
    const std::size_t firstRows = rowsOf(firstRuns);
    const std::size_t secondRows = rowsOf(secondRuns);
    const bool always = copy == RunCopy::Walking;
    const bool never = copy == RunCopy::ARunAtATime;
    const bool walkFirst = always || (!never && walkPays(firstRuns, firstRows));
    const bool walkSecond = always || (!never && walkPays(secondRuns, secondRows));
    Attribute column = a.withoutValues();
    column.reserveExactly(firstRows + secondRows,
                          textOfRuns(a, firstRuns, walkFirst) + textOfRuns(b, secondRuns, walkSecond));
    // The rows copied count towards the progress of the statement, an operand's at a time.
    appendRuns(column, a, firstRuns, walkFirst);
    addProgress(firstRows);
    appendRuns(column, b, secondRuns, walkSecond);
    addProgress(secondRows);
    return column;
}

}  // namespace dbms
