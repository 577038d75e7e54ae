#pragma once

#include <string>
#include <string_view>

#include "app/file/SqlTable.h"
#include "store/Relation.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// A relation as SQL statements that the sqlite3 shell, PostgreSQL's psql and
// DuckDB load: the CREATE TABLE of SqlTable, then INSERTs of up to
// kRowsPerInsert tuples (or about kBytesPerInsert of text) each, a tuple a
// line. Identifiers are written in double quotes and values in single
// quotes, each doubled within; INTEGER and BIGINT values bare.
class SqlFormat {
public:
    struct Outcome {
        bool written = true;
        // Why the relation was left out, or what was changed; "" when nothing was.
        std::string note;
    };
    static constexpr std::size_t kRowsPerInsert = 1000;
    static constexpr std::size_t kBytesPerInsert = std::size_t{1} << 20;

    static void begin(OutputBlock& sink);
    static void end(OutputBlock& sink);
    static Outcome write(const Relation& relation, OutputBlock& sink, const SqlOptions& options = {});

    static void literal(std::string_view value, OutputBlock& sink);
};

}  // namespace dbms
