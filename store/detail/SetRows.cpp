#include "store/detail/SetRows.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "store/detail/GrowingArray.h"
#include "store/detail/RowSet.h"
#include "store/detail/Workers.h"
#include "store/io/Bytes.h"
#include "store/io/Interrupt.h"
#include "store/io/MemoryLimit.h"

namespace dbms {
namespace {

// How many rows ahead a row's slot is fetched, so that the table's cache
// misses overlap rather than follow one another.
constexpr std::size_t kAhead = 8;

// From one match in this many rows of both operands on, matchedRowsEqual
// places every value of a column before it compares the pairs: a value found
// through its group costs some fifty instructions more than a placed one, and
// placing costs some six a row.
constexpr std::size_t kMatchesToPlace = 8;

// Whether the two rows of each match have equal values, compared a column
// at a time, each value found through its group.
bool valuesMatch(const Relation& first, const Relation& second, const std::vector<RowMatch>& matches) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const std::vector<Attribute>& a = first.viewAttributes();
    const std::vector<Attribute>& b = second.viewAttributes();
    auto value = [&](std::size_t k, std::size_t row) {
        return row < firstRows ? a[k].viewValue(row) : b[k].viewValue(row - firstRows);
    };
    for (std::size_t k = 0; k < a.size(); ++k) {
        pollInterrupt();
        for (const RowMatch& match : matches) {
            if (!sameText(value(k, match.inSet), value(k, match.row))) return false;
        }
    }
    return true;
}

// serialRows with rows matched by their hashes, the matches checked
// afterwards; false, and runs left as they are, when a pair differs.
bool serialRowsByHash(const Relation& first, const Relation& second, bool unite, const std::vector<uint64_t>& hashes,
                      std::vector<RowRun>& runs) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    // Difference puts only the second operand's rows in its set.
    RowSet set(first, second, hashes, unite ? hashes.size() : secondRows);
    auto ahead = [&](std::size_t row) {
        if (row + kAhead < hashes.size()) set.prefetch(row + kAhead);
    };
    std::vector<RowMatch> matches;
    std::vector<RowRun> found;
    auto matched = [&](uint32_t inSet, std::size_t row) {
        if (inSet == RowSet::kNone) return false;
        matches.push_back(RowMatch{inSet, static_cast<uint32_t>(row)});
        return true;
    };
    if (unite) {
        forEachPolled(firstRows, [&](std::size_t row) {
            ahead(row);
            matched(set.insertOrMatch(row), row);
        });
        forEachPolled(secondRows, [&](std::size_t row) {
            ahead(firstRows + row);
            if (!matched(set.insertOrMatch(firstRows + row), firstRows + row)) addToRuns(found, row);
        });
    } else {
        forEachPolled(secondRows, [&](std::size_t row) {
            ahead(firstRows + row);
            matched(set.insertOrMatch(firstRows + row), firstRows + row);
        });
        forEachPolled(firstRows, [&](std::size_t row) {
            ahead(row);
            if (!matched(set.matchOf(row), row)) addToRuns(found, row);
        });
    }
    if (!matchedRowsEqual(first, second, matches)) return false;
    runs = std::move(found);
    return true;
}

std::vector<RowRun> serialRows(const Relation& first, const Relation& second, bool unite, Equality equality) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    const memory_limit::Charge hashBytes((firstRows + secondRows) * sizeof(uint64_t));
    std::vector<uint64_t> hashes(firstRows + secondRows);
    RowSet::hashRows(first, second, hashes, 0, hashes.size());
    std::vector<RowRun> runs;
    if (equality != Equality::RowByRow && serialRowsByHash(first, second, unite, hashes, runs)) return runs;
    // Difference puts only the second operand's rows in its set.
    RowSet set(first, second, hashes, unite ? hashes.size() : secondRows);
    auto ahead = [&](std::size_t row) {
        if (row + kAhead < hashes.size()) set.prefetch(row + kAhead);
    };
    if (unite) {
        forEachPolled(firstRows, [&](std::size_t row) {
            ahead(row);
            set.insertLeft(row);
        });
        forEachPolled(secondRows, [&](std::size_t row) {
            ahead(firstRows + row);
            if (set.insertRight(row)) addToRuns(runs, row);
        });
    } else {
        forEachPolled(secondRows, [&](std::size_t row) {
            ahead(firstRows + row);
            set.insertRight(row);
        });
        forEachPolled(firstRows, [&](std::size_t row) {
            ahead(row);
            if (!set.containsLeft(row)) addToRuns(runs, row);
        });
    }
    return runs;
}

// The rows of both operands, numbered as RowSet numbers them, and their
// hashes, in chunks of consecutive rows, each chunk's rows grouped by the part
// their hash falls in, in order within each group: chunk c's rows of part p
// are rows[begin[c * (parts + 1) + p] .. begin[c * (parts + 1) + p + 1] - 1].
// A part's rows, read chunk after chunk, are thus in order.
struct Parts {
    std::size_t chunks;
    std::size_t parts;
    std::size_t total;
    GrowingArray<uint32_t> rows;
    GrowingArray<uint64_t> hashes;
    std::vector<std::size_t> begin;

    // The first row of chunk c (total for c = chunks).
    std::size_t chunkBegin(std::size_t c) const { return total * c / chunks; }
    // Where chunk c's rows of part p among the rows from .. to - 1 lie in rows
    // (and hashes), as [first, last).
    std::pair<std::size_t, std::size_t> placeOf(std::size_t c, std::size_t p, std::size_t from, std::size_t to) const {
        const uint32_t* const all = rows.data();
        const uint32_t* first = all + begin[c * (parts + 1) + p];
        const uint32_t* last = all + begin[c * (parts + 1) + p + 1];
        if (first == last || *first >= to || *(last - 1) < from) return {0, 0};
        first = std::lower_bound(first, last, static_cast<uint32_t>(from));
        last = std::lower_bound(first, last, static_cast<uint32_t>(to));
        return {static_cast<std::size_t>(first - all), static_cast<std::size_t>(last - all)};
    }
    std::size_t countOf(std::size_t p, std::size_t from, std::size_t to) const {
        std::size_t count = 0;
        for (std::size_t c = 0; c < chunks; ++c) {
            const std::pair<std::size_t, std::size_t> place = placeOf(c, p, from, to);
            count += place.second - place.first;
        }
        return count;
    }
    // Calls body(i, end) for each row rows[i] of part p among the rows from ..
    // to - 1, in order, where end ends the rows of its chunk.
    template <typename Body>
    void forEachRow(std::size_t p, std::size_t from, std::size_t to, Body body) const {
        for (std::size_t c = 0; c < chunks; ++c) {
            const std::pair<std::size_t, std::size_t> place = placeOf(c, p, from, to);
            forEachPolled(place.second - place.first, [&](std::size_t i) { body(place.first + i, place.second); });
        }
    }
};

// Rows a chunk holds at most: its hashes stay in a processor's own cache
// while its rows are grouped.
constexpr std::size_t kChunkRows = std::size_t{1} << 16;

// Each chunk's rows hashed and grouped by part by one task, which reads the
// hashes back while they are still in its caches; no step between chunks.
// The memory is written first by the tasks, so its pages are supplied to
// them in parallel.
Parts shareOut(const Relation& first, const Relation& second, int bits, std::size_t threads) {
    const std::size_t total =
        static_cast<std::size_t>(first.getRowCount()) + static_cast<std::size_t>(second.getRowCount());
    Parts shared{
        std::max(4 * threads, (total + kChunkRows - 1) / kChunkRows), std::size_t{1} << bits, total, {}, {}, {}};
    shared.rows.reserve(total);
    shared.rows.endAt(shared.rows.data() + total);
    shared.hashes.reserve(total);
    shared.hashes.endAt(shared.hashes.data() + total);
    shared.begin.resize(shared.chunks * (shared.parts + 1));
    runTasks(shared.chunks, threads, [&](std::size_t c) {
        const std::size_t from = shared.chunkBegin(c);
        const std::size_t to = shared.chunkBegin(c + 1);
        std::vector<uint64_t> hashes(to - from);
        RowSet::hashRowsInto(first, second, from, to, hashes.data());
        // Counted in the task's own array: the chunks' starts share cache
        // lines, which the threads would pass to and fro row by row.
        std::vector<std::size_t> next(shared.parts, 0);
        for (const uint64_t hash : hashes) ++next[RowSet::partOf(hash, bits)];
        std::size_t* const begin = shared.begin.data() + c * (shared.parts + 1);
        std::size_t at = from;
        for (std::size_t p = 0; p < shared.parts; ++p) {
            begin[p] = at;
            at += std::exchange(next[p], at);
        }
        begin[shared.parts] = at;
        uint32_t* const rows = shared.rows.data();
        uint64_t* const partHashes = shared.hashes.data();
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            const std::size_t at = next[RowSet::partOf(hashes[i], bits)]++;
            rows[at] = static_cast<uint32_t>(from + i);
            partHashes[at] = hashes[i];
        }
    });
    return shared;
}

std::vector<RowRun> sharedRows(const Relation& first, const Relation& second, bool unite, std::size_t threads,
                               bool byHash) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    const std::size_t total = firstRows + secondRows;
    // As many parts as threads where the count is a power of two, or else
    // two parts or more a thread, so that they even out: fewer and larger
    // sets are worth huge pages sooner (block_memory).
    int bits = 0;
    auto count = [&] { return std::size_t{1} << bits; };
    while (count() < threads || (count() % threads != 0 && count() < 2 * threads)) ++bits;
    const Parts parts = shareOut(first, second, bits, threads);

    // Whether each row of the operand whose rows are taken is taken, marked
    // where the row lies in parts.rows: each part writes its own stretches
    // of the marks, rather than bytes scattered over one array in row order,
    // whose cache lines every thread would write.
    GrowingArray<unsigned char> taken;
    taken.reserve(total);
    const std::size_t takenFrom = unite ? firstRows : 0;
    const std::size_t takenTo = unite ? total : firstRows;
    // By hash, each part's rows matched by their hashes alone, checked by
    // their values afterwards, a column at a time, by the part's task.
    std::vector<std::vector<RowMatch>> partMatches(byHash ? parts.parts : 0);
    std::vector<unsigned char> partEqual(parts.parts, 1);
    runTasks(parts.parts, threads, [&](std::size_t p) {
        // Difference puts only the second operand's rows in its set.
        RowSet set(first, second, {}, parts.countOf(p, unite ? 0 : firstRows, total));
        auto matched = [&](uint32_t inSet, std::size_t row) {
            if (inSet == RowSet::kNone) return false;
            partMatches[p].push_back(RowMatch{inSet, static_cast<uint32_t>(row)});
            return true;
        };
        const uint32_t* const rows = parts.rows.data();
        const uint64_t* const hashes = parts.hashes.data();
        unsigned char* const marks = taken.data();
        auto each = [&](std::size_t from, std::size_t to, auto body) {
            parts.forEachRow(p, from, to, [&](std::size_t i, std::size_t end) {
                if (i + kAhead < end) set.prefetchHashed(hashes[i + kAhead]);
                body(i);
            });
        };
        if (byHash && unite) {
            each(0, firstRows, [&](std::size_t i) { matched(set.insertOrMatchHashed(rows[i], hashes[i]), rows[i]); });
            each(firstRows, total, [&](std::size_t i) {
                marks[i] = matched(set.insertOrMatchHashed(rows[i], hashes[i]), rows[i]) ? 0 : 1;
            });
        } else if (byHash) {
            each(firstRows, total,
                 [&](std::size_t i) { matched(set.insertOrMatchHashed(rows[i], hashes[i]), rows[i]); });
            each(0, firstRows,
                 [&](std::size_t i) { marks[i] = matched(set.matchOfHashed(rows[i], hashes[i]), rows[i]) ? 0 : 1; });
        } else if (unite) {
            each(0, firstRows, [&](std::size_t i) { set.insertHashed(rows[i], hashes[i]); });
            each(firstRows, total, [&](std::size_t i) { marks[i] = set.insertHashed(rows[i], hashes[i]) ? 1 : 0; });
        } else {
            each(firstRows, total, [&](std::size_t i) { set.insertHashed(rows[i], hashes[i]); });
            each(0, firstRows, [&](std::size_t i) { marks[i] = set.containsHashed(rows[i], hashes[i]) ? 0 : 1; });
        }
        if (byHash) partEqual[p] = valuesMatch(first, second, partMatches[p]) ? 1 : 0;
    });
    // Two different rows of one hash, which a keyed hash all but never
    // gives: the rows are looked up again comparing values.
    if (std::find(partEqual.begin(), partEqual.end(), 0) != partEqual.end()) {
        return sharedRows(first, second, unite, threads, false);
    }
    // The runs of each chunk's rows taken, found from its marks by a task
    // of its own, then joined in order.
    std::vector<std::vector<RowRun>> chunkRuns(parts.chunks);
    runTasks(parts.chunks, threads, [&](std::size_t c) {
        const std::size_t from = std::max(takenFrom, std::min(takenTo, parts.chunkBegin(c)));
        const std::size_t to = std::max(from, std::min(takenTo, parts.chunkBegin(c + 1)));
        if (from == to) return;
        std::vector<unsigned char> rowTaken(to - from, 0);
        for (std::size_t p = 0; p < parts.parts; ++p) {
            const std::pair<std::size_t, std::size_t> place = parts.placeOf(c, p, from, to);
            for (std::size_t i = place.first; i < place.second; ++i) rowTaken[parts.rows[i] - from] = taken[i];
        }
        forEachPolled(to - from, [&](std::size_t row) {
            if (rowTaken[row] != 0) addToRuns(chunkRuns[c], from - takenFrom + row);
        });
    });
    std::vector<RowRun> runs;
    for (const std::vector<RowRun>& each : chunkRuns) {
        for (const RowRun& run : each) {
            if (!runs.empty() && runs.back().last == run.first) {
                runs.back().last = run.last;
            } else {
                runs.push_back(run);
            }
        }
    }
    return runs;
}

}  // namespace

bool matchedRowsEqual(const Relation& first, const Relation& second, const std::vector<RowMatch>& matches) {
    if (matches.empty()) return true;
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    const std::vector<Attribute>& a = first.viewAttributes();
    const std::vector<Attribute>& b = second.viewAttributes();
    // A column at a time, so that the pairs read one column's memory.
    if (matches.size() * kMatchesToPlace < firstRows + secondRows) return valuesMatch(first, second, matches);
    // Many matches: the ends of a column's values are placed first, by one
    // pass over the column (ends[r] .. ends[r + 1] for row r of the first
    // operand, the second's one place further on), so that a value is four
    // bytes read rather than a sum through its group.
    const memory_limit::Charge endBytes((firstRows + secondRows + 2) * sizeof(uint32_t));
    std::vector<uint32_t> ends(firstRows + secondRows + 2);
    auto place = [](const Attribute& column, std::size_t rows, uint32_t* to) {
        // The first value starts where the text does.
        to[0] = 0;
        column.copyEnds(0, rows, to + 1);
    };
    for (std::size_t k = 0; k < a.size(); ++k) {
        pollInterrupt();
        place(a[k], firstRows, ends.data());
        place(b[k], secondRows, ends.data() + firstRows + 1);
        const char* const firstText = a[k].text();
        const char* const secondText = b[k].text();
        auto value = [&](std::size_t row) {
            const bool inFirst = row < firstRows;
            const uint32_t* const at = ends.data() + row + (inFirst ? 0 : 1);
            return std::string_view((inFirst ? firstText : secondText) + at[0], at[1] - at[0]);
        };
        for (const RowMatch& match : matches) {
            if (!sameText(value(match.inSet), value(match.row))) return false;
        }
    }
    return true;
}

std::vector<RowRun> setOperationRows(const Relation& first, const Relation& second, bool unite, std::size_t threads,
                                     Equality equality) {
    if (threads <= 1) return serialRows(first, second, unite, equality);
    return sharedRows(first, second, unite, threads, equality != Equality::RowByRow);
}

}  // namespace dbms
