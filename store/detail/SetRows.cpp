#include "store/detail/SetRows.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

// serialRows with rows matched by their hashes, the matches checked
// afterwards; false, and runs left as they are, when a pair differs.
bool serialRowsByHash(const Relation& first, const Relation& second, bool unite, const std::vector<uint64_t>& hashes,
                      std::vector<RowRun>& runs) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    RowSet set(first, second, hashes, hashes.size());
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
    RowSet set(first, second, hashes, hashes.size());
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

// The rows of both operands, numbered as RowSet numbers them, grouped by
// the part their hash falls in, in order within each part: part p is
// rows[begin[p] .. begin[p + 1] - 1].
struct Parts {
    std::vector<uint32_t> rows;
    std::vector<std::size_t> begin;
};

Parts shareOut(const Relation& first, const Relation& second, std::vector<uint64_t>& hashes, int bits,
               std::size_t threads) {
    const std::size_t total = hashes.size();
    const std::size_t parts = std::size_t{1} << bits;
    const std::size_t chunks = 4 * threads;
    auto chunkBegin = [&](std::size_t c) { return total * c / chunks; };
    // Each chunk of rows hashed and counted by part, then its rows placed
    // after those of the chunks before it in their parts.
    std::vector<std::size_t> counts(chunks * parts, 0);
    runTasks(chunks, threads, [&](std::size_t c) {
        RowSet::hashRows(first, second, hashes, chunkBegin(c), chunkBegin(c + 1));
        for (std::size_t row = chunkBegin(c); row < chunkBegin(c + 1); ++row) {
            ++counts[c * parts + RowSet::partOf(hashes[row], bits)];
        }
    });
    Parts shared{std::vector<uint32_t>(total), std::vector<std::size_t>(parts + 1, 0)};
    std::vector<std::size_t> place(chunks * parts);
    std::size_t at = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        shared.begin[p] = at;
        for (std::size_t c = 0; c < chunks; ++c) {
            place[c * parts + p] = at;
            at += counts[c * parts + p];
        }
    }
    shared.begin[parts] = at;
    runTasks(chunks, threads, [&](std::size_t c) {
        std::size_t* next = place.data() + c * parts;
        for (std::size_t row = chunkBegin(c); row < chunkBegin(c + 1); ++row) {
            shared.rows[next[RowSet::partOf(hashes[row], bits)]++] = static_cast<uint32_t>(row);
        }
    });
    return shared;
}

std::vector<RowRun> sharedRows(const Relation& first, const Relation& second, bool unite, std::size_t threads) {
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const auto secondRows = static_cast<std::size_t>(second.getRowCount());
    // Two parts or more a thread, so that they even out.
    int bits = 0;
    while ((std::size_t{1} << bits) < 2 * threads) ++bits;
    // The hashes, the rows shared out and the marks of the rows taken.
    const memory_limit::Charge rowBytes((firstRows + secondRows) * (sizeof(uint64_t) + sizeof(uint32_t) + 1));
    std::vector<uint64_t> hashes(firstRows + secondRows);
    const Parts parts = shareOut(first, second, hashes, bits, threads);

    // Each part's rows marked where they are taken; rows of different parts
    // are different bytes.
    std::vector<unsigned char> taken(unite ? secondRows : firstRows, 0);
    runTasks(parts.begin.size() - 1, threads, [&](std::size_t p) {
        const uint32_t* const rows = parts.rows.data();
        const std::size_t begin = parts.begin[p];
        const std::size_t end = parts.begin[p + 1];
        // The first operand's rows come first in each part.
        const std::size_t split = static_cast<std::size_t>(
            std::lower_bound(rows + begin, rows + end, static_cast<uint32_t>(firstRows)) - rows);
        RowSet set(first, second, hashes, end - begin);
        auto each = [&](std::size_t from, std::size_t to, auto body) {
            forEachPolled(to - from, [&](std::size_t i) {
                if (from + i + kAhead < end) set.prefetch(rows[from + i + kAhead]);
                body(rows[from + i]);
            });
        };
        if (unite) {
            each(begin, split, [&](std::size_t row) { set.insertLeft(row); });
            each(split, end, [&](std::size_t row) {
                if (set.insertRight(row - firstRows)) taken[row - firstRows] = 1;
            });
        } else {
            each(split, end, [&](std::size_t row) { set.insertRight(row - firstRows); });
            each(begin, split, [&](std::size_t row) {
                if (!set.containsLeft(row)) taken[row] = 1;
            });
        }
    });
    std::vector<RowRun> runs;
    forEachPolled(taken.size(), [&](std::size_t row) {
        if (taken[row] != 0) addToRuns(runs, row);
    });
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
    if (matches.size() * kMatchesToPlace < firstRows + secondRows) {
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
    return sharedRows(first, second, unite, threads);
}

}  // namespace dbms
