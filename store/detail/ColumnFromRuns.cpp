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
// all and, when they are walked, the length of each value taken and the
// pieces of the operand's text that hold them, each run's text (or more
// runs', where nothing lies between them) one piece.
struct Taken {
    struct Piece {
        const char* from;
        std::size_t bytes;
    };
    std::size_t bytes = 0;
    std::vector<uint32_t> lengths;
    std::vector<Piece> pieces;
};

Taken takenOf(const Attribute& from, const std::vector<RowRun>& runs, std::size_t rows, bool walk,
              memory_limit::Charge& charge) {
    Taken taken;
    if (walk) {
        charge.add(rows * sizeof(uint32_t) + runs.size() * sizeof(Taken::Piece));
        taken.lengths.resize(rows);
        // A run's values lie end to end, so there are no more pieces than runs.
        taken.pieces.resize(runs.size());
        uint32_t* length = taken.lengths.data();
        Taken::Piece* piece = taken.pieces.data();
        const char* start = nullptr;
        const char* end = nullptr;
        bool started = false;
        walkRuns(from, runs, [&](std::string_view value) {
            *length++ = static_cast<uint32_t>(value.size());
            if (value.data() != end || !started) {
                if (started) *piece++ = Taken::Piece{start, static_cast<std::size_t>(end - start)};
                start = value.data();
                started = true;
            }
            end = value.data() + value.size();
        });
        if (started) *piece++ = Taken::Piece{start, static_cast<std::size_t>(end - start)};
        taken.pieces.resize(static_cast<std::size_t>(piece - taken.pieces.data()));
        for (const Taken::Piece& each : taken.pieces) taken.bytes += each.bytes;
    } else {
        for (const RowRun& run : runs) taken.bytes += from.textOf(run.first, run.last);
    }
    return taken;
}

// The rows of runs of from appended to column, a run at a time or, walked,
// as a copy of each piece of their text and their ends from their lengths.
void appendRuns(Attribute& column, const Attribute& from, const std::vector<RowRun>& runs, const Taken& taken,
                bool walk) {
    if (walk) {
        column.appendWritten(taken.lengths.data(), taken.lengths.size(), taken.bytes, [&](char* to) {
            forEachPolled(taken.pieces.size(), [&](std::size_t p) {
                const Taken::Piece piece = taken.pieces[p];
                copyBytes(to, piece.from, piece.bytes);
                to += piece.bytes;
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
