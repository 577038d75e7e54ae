#pragma once

#include "app/file/SqlFormat.h"
#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// A relation as a script for PostgreSQL's psql: the CREATE TABLE of
// SqlTable, then COPY name (columns) FROM stdin; with a line a tuple, the
// values separated by tabs (backslash, tab, line ends and other control
// bytes escaped as COPY's text format reads them, \N for NULL), and the
// line \. that ends the data. psql sends the data in one stream, which is
// how PostgreSQL is fed fastest.
class PgCopyFormat {
public:
    static SqlFormat::Outcome write(const Relation& relation, OutputBlock& sink, const SqlOptions& options);
    static void field(std::string_view value, OutputBlock& sink);
};

}  // namespace dbms
