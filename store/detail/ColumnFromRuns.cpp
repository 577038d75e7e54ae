#include "store/detail/ColumnFromRuns.h"

#include <algorithm>
#include <cstdint>

#include "store/io/Bytes.h"
#include "store/io/Interrupt.h"
#include "store/io/MemoryLimit.h"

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

// The rows of runs of one operand, ready to append: their characters in
// all and, when they are walked, the length of each value taken.
struct Taken {
    std::size_t bytes = 0;
    std::vector<uint32_t> lengths;
};

Taken takenOf(const Attribute& from, const std::vector<RowRun>& runs, std::size_t rows, bool walk,
              memory_limit::Charge& charge) {
    Taken taken;
    if (walk) {
        charge.add(rows * sizeof(uint32_t));
        taken.lengths.resize(rows);
        uint32_t* length = taken.lengths.data();
        std::size_t bytes = 0;
        walkRuns(from, runs, [&](std::string_view value) {
            bytes += value.size();
            *length++ = static_cast<uint32_t>(value.size());
        });
        taken.bytes = bytes;
    } else {
        for (const RowRun& run : runs) taken.bytes += from.textOf(run.first, run.last);
    }
    return taken;
}

// The rows of runs of from appended to column, a run at a time or by a walk
// that copies their text, their ends appended afterwards from their lengths.
void appendRuns(Attribute& column, const Attribute& from, const std::vector<RowRun>& runs, const Taken& taken,
                bool walk) {
    if (walk) {
        column.appendWritten(taken.lengths.data(), taken.lengths.size(), taken.bytes, [&](char* to) {
            walkRuns(from, runs, [&](std::string_view value) {
                copyBytes(to, value.data(), value.size());
                to += value.size();
            });
        });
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
    memory_limit::Charge lengthBytes;
    const Taken takenFirst = takenOf(a, firstRuns, firstRows, walkFirst, lengthBytes);
    const Taken takenSecond = takenOf(b, secondRuns, secondRows, walkSecond, lengthBytes);
    Attribute column = a.withoutValues();
    column.reserveExactly(firstRows + secondRows, takenFirst.bytes + takenSecond.bytes);
    // The rows copied count towards the progress of the statement, an operand's at a time.
    appendRuns(column, a, firstRuns, takenFirst, walkFirst);
    addProgress(firstRows);
    appendRuns(column, b, secondRuns, takenSecond, walkSecond);
    addProgress(secondRows);
    return column;
}

}  // namespace dbms
