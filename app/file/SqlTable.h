#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/Relation.h"

namespace dbms {

// What the SQL exports write for the values of a relation, and whom they
// are written for: SQL statements that the sqlite3 shell, PostgreSQL's psql
// and DuckDB load, or a psql script with COPY ... FROM stdin.
struct SqlOptions {
    enum class Target { Statements, PgCopy };
    Target target = Target::Statements;
    // An empty value is written as NULL (\N in a COPY body).
    bool emptyAsNull = false;
};

// The table a relation becomes in SQL, decided before anything is written:
// the CREATE TABLE statement and how each column's values are written. A
// column is INTEGER when its type is INTEGER and every value is a whole
// number that the database writes back the same (no '+', no leading zero,
// not -0) within 32 bits, BIGINT within 64 bits; every other column is
// VARCHAR(n), n the larger of its declared length and its longest value in
// characters, or TEXT past PostgreSQL's longest VARCHAR. The key becomes
// the PRIMARY KEY when its values are unique and none is NULL.
//
// A relation that no loader would read as its values is refused whole: no
// attributes, two attribute names that a loader takes for one (alike once
// ASCII case is ignored, as sqlite3 and DuckDB do, or in their first 63
// bytes, where PostgreSQL cuts names), a NUL byte in a name or a value
// (the shells end a line there, and what follows would run as SQL), or
// bytes that are not UTF-8 (PostgreSQL refuses them, and the load would
// stop half way). Every other byte is written as it is, inside its quotes.
class SqlTable {
public:
    SqlTable(const Relation& relation, const SqlOptions& options);

    // Whether the relation can be written; why not, or what was changed.
    bool writable() const { return writable_; }
    const std::string& note() const { return note_; }

    // "CREATE TABLE ... ;" and a line end.
    const std::string& createStatement() const { return create_; }
    const std::string& quotedName() const { return name_; }
    // Whether column k is written without quotes (INTEGER, BIGINT).
    bool bare(std::size_t k) const { return bare_[k]; }
    bool writesNull(std::string_view value) const { return emptyAsNull_ && value.empty(); }

    // The name a loader files name under: the name cut as PostgreSQL cuts
    // it (at most 63 bytes, between characters), and for SQL statements
    // with ASCII letters in lower case too.
    static std::string loaderKey(std::string_view name, SqlOptions::Target target);
    // To whom first and second, names of one loader key, are one name.
    static std::string sameNameTo(std::string_view first, std::string_view second);
    static std::string identifier(std::string_view name);
    // Whether value is how SQL writes an integer of bits bits (32 or 64):
    // no sign but a minus, no leading zero, not -0, within the range.
    static bool isSqlInteger(std::string_view value, int bits = 32);

private:
    bool refuse(std::string why);
    bool checkNames(const Relation& relation, SqlOptions::Target target);
    bool checkValues(const Relation& relation);

    bool writable_ = true;
    bool emptyAsNull_ = false;
    std::string note_;
    std::string name_;
    std::string create_;
    std::vector<bool> bare_;
};

}  // namespace dbms
