#pragma once

#include <string_view>

#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// A relation as CSV (RFC 4180): a header record of the attribute names, then
// a record a tuple, each ended by CRLF; a field holding a comma, a double
// quote or a line end is quoted, its quotes doubled, and so is an empty
// field that is a record's only one and a field that begins with U+FEFF.
class CsvFormat {
public:
    static void write(const Relation& relation, OutputBlock& sink);
    static void field(std::string_view value, bool alone, OutputBlock& sink);
};

}  // namespace dbms
