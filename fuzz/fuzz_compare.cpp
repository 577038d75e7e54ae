// libFuzzer target: dbms-file compare's judgement of two relations, checked
// against a plain model (a relation is a std::vector of tuples) in each of
// the three orders, and its two reports, which must hold no control byte
// but their line ends. The first byte chooses the number of columns (1 to
// 3) and whether the second relation's last attribute has another type;
// then each group of as many bytes is a tuple, each byte choosing a value
// from a small set (so that tuples meet, control bytes and bytes that are
// not UTF-8 among them), until the byte 0xFF, after which the tuples are
// the second relation's. Any difference from the model aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/file/CompareReport.h"
#include "app/file/Comparison.h"
#include "store/Attribute.h"
#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace {

using dbms::RelationDifference;
using dbms::TupleOrder;
using Kind = RelationDifference::Kind;
using Tuple = std::vector<std::string>;

// Aborting is what turns a mismatch into a finding: libFuzzer keeps the input that was running.
// The order printed is the TupleOrder as a number.
[[noreturn]] void differs(const char* what, int order) {
    std::fprintf(stderr, "fuzz_compare: %s differs from the model (order %d)\n", what, order);
    std::abort();
}

// Turns rows into columns: attribute k, named 'a' + k, takes cell k of each tuple. With otherType
// the last attribute alone is declared INTEGER while its cells stay the same, so the two relations
// then differ in type whatever their tuples are.
dbms::Relation build(const std::vector<Tuple>& tuples, std::size_t columns, bool otherType) {
    std::vector<dbms::Attribute> attributes;
    for (std::size_t k = 0; k < columns; ++k) {
        const bool other = otherType && k + 1 == columns;
        attributes.emplace_back(std::string(1, static_cast<char>('a' + k)), other ? "INTEGER" : "VARCHAR", false);
        for (const Tuple& tuple : tuples) attributes.back().addCell(tuple[k]);
    }
    return dbms::Relation("R", attributes);
}

// Recounts one side's surplus from the model and holds the reported totals and samples against it.
// For a tuple held 3 times here and once there, the multiset surplus is 1 distinct tuple and 2
// copies, and as sets there is none; held 3 times here and never there, it is 3 copies either way.
void checkOnlyIn(const RelationDifference::OnlyIn& only, const dbms::Relation& relation,
                 const std::map<Tuple, std::pair<std::size_t, std::size_t>>& counts, bool expectedSide, bool asSets,
                 int order) {
    std::size_t distinct = 0;
    std::size_t tuples = 0;
    for (const auto& [tuple, count] : counts) {
        const std::size_t mine = expectedSide ? count.first : count.second;
        const std::size_t theirs = expectedSide ? count.second : count.first;
        if (mine == 0 || (asSets ? theirs != 0 : mine <= theirs)) continue;
        ++distinct;
        tuples += asSets ? mine : mine - theirs;
    }
    if (only.distinct != distinct || only.tuples != tuples) differs("the surplus", order);
    // The totals cover the whole surplus, but the samples stop at kShown.
    if (only.shown.size() != std::min(distinct, RelationDifference::kShown)) differs("the tuples shown", order);
    for (std::size_t i = 0; i < only.shown.size(); ++i) {
        // Strictly ascending rows also rule out one row being shown twice.
        if (i > 0 && only.shown[i].row <= only.shown[i - 1].row) differs("the order of the tuples shown", order);
        const Tuple tuple = relation.getTuple(static_cast<int32_t>(only.shown[i].row));
        // The relation was built from the tuples that were counted, so at() finds an entry for
        // each of its rows.
        const auto& count = counts.at(tuple);
        const std::size_t mine = expectedSide ? count.first : count.second;
        const std::size_t theirs = expectedSide ? count.second : count.first;
        if (only.shown[i].count != (asSets ? mine : mine - theirs)) differs("a count shown", order);
    }
}

// Bytes from 0x80 up pass. The cast matters: where char is signed they would be negative, and so
// count as below 0x20.
bool clean(const std::string& report) {
    return std::none_of(report.begin(), report.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\n') || byte == 0x7F;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    static const char* const kValues[] = {"", "a", "b", "ab", "7", "\x1b[2J", "\xff\xfe", "\xC3\xA9"};
    // A first byte of 0x85 (133) gives 1 + 133 % 3 = 2 columns and, its top bit being set, another
    // type for the last attribute.
    const std::size_t columns = 1 + data[0] % 3;
    const bool otherType = (data[0] & 0x80) != 0;
    std::vector<Tuple> sides[2];
    int side = 0;
    Tuple tuple;
    for (std::size_t i = 1; i < size; ++i) {
        // Tested before the modulo, so 0xFF never picks a value. It drops a half-read tuple, as
        // the end of the input does, and a second 0xFF does no more than that, since side stays 1.
        if (data[i] == 0xFF) {
            side = 1;
            tuple.clear();
            continue;
        }
        tuple.emplace_back(kValues[data[i] % 8]);
        if (tuple.size() == columns) {
            sides[side].push_back(tuple);
            tuple.clear();
        }
    }
    const dbms::Relation expected = build(sides[0], columns, false);
    const dbms::Relation actual = build(sides[1], columns, otherType);
    // For each tuple, its copies in the expected relation, then in the actual one; 0 where that
    // side lacks it.
    std::map<Tuple, std::pair<std::size_t, std::size_t>> counts;
    for (const Tuple& row : sides[0]) ++counts[row].first;
    for (const Tuple& row : sides[1]) ++counts[row].second;
    const bool sameCount = sides[0].size() == sides[1].size();

    std::string text;
    std::string json;
    dbms::OutputBlock textSink(text);
    dbms::OutputBlock jsonSink(json);
    for (TupleOrder order : {TupleOrder::List, TupleOrder::Multiset, TupleOrder::Set}) {
        const int number = static_cast<int>(order);
        const RelationDifference difference = dbms::compareRelations(expected, actual, order);
        Kind kind = Kind::Equal;
        // Differing attributes outrank any difference in the tuples, in all three orders.
        if (otherType) {
            kind = Kind::Attributes;
        } else if (order == TupleOrder::List) {
            // The parting row is the first index where the lists disagree, or the shorter length
            // when one begins the other: x, y against x parts at row 1, with the verdict Count.
            const std::size_t shorter = std::min(sides[0].size(), sides[1].size());
            std::size_t parting = 0;
            while (parting < shorter && sides[0][parting] == sides[1][parting]) ++parting;
            if (!sameCount) kind = Kind::Count;
            if (sameCount && parting < shorter) kind = Kind::Tuples;
            if (kind != Kind::Equal && difference.partingRow != parting) differs("the parting row", number);
        } else {
            const bool asSets = order == TupleOrder::Set;
            bool balanced = true;
            for (const auto& [row, count] : counts) {
                // As sets only presence on both sides matters, so x, x equals x.
                balanced =
                    balanced && (asSets ? (count.first == 0) == (count.second == 0) : count.first == count.second);
            }
            if (!balanced) kind = Kind::Tuples;
            // Overrides Tuples, since unequal totals always leave some tuple unbalanced too.
            if (!asSets && !sameCount) kind = Kind::Count;
            // When the verdicts disagree, the check after this chain aborts instead.
            if (kind != Kind::Equal && difference.kind == kind) {
                checkOnlyIn(difference.onlyExpected, expected, counts, true, asSets, number);
                checkOnlyIn(difference.onlyActual, actual, counts, false, asSets, number);
            }
        }
        if (difference.kind != kind) differs("the verdict", number);

        dbms::CompareOutcome outcome;
        // Control bytes in a file name and in the relation's name put the escaping of names to the
        // test, not only that of values.
        outcome.expected.file = "e\x1b";
        outcome.actual.file = "a";
        outcome.order = order;
        outcome.entries.push_back({"R\x01", 1, &expected, &actual, difference});
        dbms::writeTextReport(outcome, textSink);
        dbms::writeJsonReport(outcome, jsonSink);
    }
    // Both strings gather the reports of all three orders, so they are checked once, after
    // flushing.
    textSink.flush();
    jsonSink.flush();
    if (!clean(text) || !clean(json)) differs("the escaping of a report", 0);
    return 0;
}
