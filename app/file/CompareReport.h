#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/Comparison.h"
#include "app/file/ReplayedSide.h"
#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// The outcome of comparing the relations of two replays, and its two
// reports: lines for people, or one JSON object for programs. Every text
// that comes from a compared file (names, types, values, statements) is
// written escaped: control bytes as \xNN in the lines, as JSON escapes in
// the object, where bytes that are not UTF-8 are written as the text \xNN.
struct CompareOutcome {
    struct Side {
        std::string file;
        std::optional<ReplayedSide::End> end;
    };
    // One relation of EXPECTED, the occurrence-th of its name there, against
    // the occurrence-th of that name in ACTUAL (null: ACTUAL has none).
    struct Entry {
        std::string name;
        std::size_t occurrence = 1;
        const Relation* expected = nullptr;
        const Relation* actual = nullptr;
        RelationDifference difference;
    };

    Side expected;
    Side actual;
    TupleOrder order = TupleOrder::List;
    std::vector<Entry> entries;
    // Names of relations that ACTUAL holds and EXPECTED does not, once each.
    std::vector<std::string> onlyInActual;

    bool allEqual() const;
};

void writeTextReport(const CompareOutcome& outcome, OutputBlock& sink);
void writeJsonReport(const CompareOutcome& outcome, OutputBlock& sink);

// text as a JSON string, in double quotes.
std::string jsonString(std::string_view text);

}  // namespace dbms
