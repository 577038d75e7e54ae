#pragma once

#include <cstddef>
#include <optional>

#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// A relation as a Markdown table under a heading of its name: a header row
// of the attribute names, INTEGER columns aligned right; "|" and "\" in a
// cell are escaped with a backslash, control bytes written as \xNN. With a
// limit, the first limit tuples, and a line that says how many there are.
class MarkdownFormat {
public:
    static void write(const Relation& relation, OutputBlock& sink, std::optional<std::size_t> limit = {});
};

}  // namespace dbms
