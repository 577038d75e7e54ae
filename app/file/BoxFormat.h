#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// How much of a relation a table for people shows.
struct BoxOptions {
    // The columns a line may take, 0 for no bound: cells wider than their
    // share are cut, with "…" at the cut.
    std::size_t maxWidth = 0;
    // The tuples shown, all when unset.
    std::optional<std::size_t> limit;
    // A field a line, each tuple under a line of its number, for relations
    // too wide for a line.
    bool expanded = false;
};

// A relation as a table for people: its name, then a box of lines with a
// header of each attribute's name and type, the values aligned (INTEGER to
// the right) by the columns they take on a terminal, and the number of
// tuples below.
class BoxFormat {
public:
    static void write(const Relation& relation, OutputBlock& sink, const BoxOptions& options = {});
    // The widths of columns whose widest cells take natural columns, cut to
    // fit a line of at most maxWidth columns (0: no bound): the widest are
    // cut first, each to at least one column.
    static std::vector<std::size_t> fitted(const std::vector<std::size_t>& natural, std::size_t maxWidth);
};

}  // namespace dbms
