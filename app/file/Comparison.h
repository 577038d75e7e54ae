#pragma once

#include <cstddef>
#include <vector>

#include "store/Relation.h"

namespace dbms {

// How the tuples of two relations are compared: as lists, in order (the
// result of a query keeps its operands' order, so another order is another
// answer), as multisets (any order, repeats counted) or as sets (any order,
// repeats ignored).
enum class TupleOrder { List, Multiset, Set };

// What differs first between a relation expected and the relation of that
// name that was made: nothing, the attributes (names and types, in order),
// the tuple count, or the tuples. Rows are indexes into their relation,
// which must outlive the difference.
struct RelationDifference {
    enum class Kind { Equal, Attributes, Count, Tuples };
    // A tuple that one relation holds more often than the other (as
    // multisets), or that the other does not hold (as sets): its first row
    // in its relation and how many times over.
    struct Surplus {
        std::size_t row = 0;
        std::size_t count = 0;
    };
    // The tuples only one side holds: the first few, in the order of their
    // first rows, and how many different tuples and tuples in all there are.
    struct OnlyIn {
        std::vector<Surplus> shown;
        std::size_t distinct = 0;
        std::size_t tuples = 0;
    };
    static constexpr std::size_t kShown = 5;

    Kind kind = Kind::Equal;
    std::size_t expectedRows = 0;
    std::size_t actualRows = 0;
    // As lists: the first row in which the two part; a relation with no
    // row there has ended.
    std::size_t partingRow = 0;
    // As multisets or sets.
    OnlyIn onlyExpected;
    OnlyIn onlyActual;
};

// Whether two relations hold the same attributes and tuples, and if not,
// what differs first. Linear in the values of both: as lists, one pass of
// the columns side by side; as multisets or sets, every row hashed once
// (with the run's keyed hash) into one table of counts.
RelationDifference compareRelations(const Relation& expected, const Relation& actual, TupleOrder order);

// The rows of a relation, as many as every attribute holds values for.
std::size_t rowsOf(const Relation& relation);

}  // namespace dbms
