#pragma once

#include <string>
#include <string_view>

#include "app/file/OutputSink.h"
#include "store/Relation.h"

namespace dbms {

// A relation as SQL that the sqlite3 shell and PostgreSQL both load: CREATE
// TABLE, then one INSERT a tuple. Identifiers are written in double quotes
// and values in single quotes, each doubled within. An attribute is INTEGER
// when its type is and every value is a whole number in the range of a
// 32-bit integer, written without leading zeros (so the database keeps the
// same text); every other attribute is VARCHAR(n), n the larger of its
// declared length and its longest value in characters. The key attributes
// become the PRIMARY KEY when their values are unique; dbms does not check
// that they are, and a table whose key repeats would not load, so it is then
// left out with a note.
class SqlFormat {
public:
    struct Outcome {
        bool written = true;
        // Why the relation was left out, or what was changed; "" when nothing was.
        std::string note;
    };

    static void begin(OutputSink& sink);
    static void end(OutputSink& sink);
    static Outcome write(const Relation& relation, OutputSink& sink);

    static std::string identifier(std::string_view name);
    static void literal(std::string_view value, OutputSink& sink);
    // Whether value is how SQL writes an INTEGER: no sign but a minus, no
    // leading zero, within the 32-bit range.
    static bool isSqlInteger(std::string_view value);
};

}  // namespace dbms
