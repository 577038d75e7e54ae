/*
 * Turns a relation into SQL text in two passes: write first reads the values to settle column
 * types and whether the key holds, then appends CREATE TABLE and one INSERT a row to the sink. The
 * type chosen for a column also decides whether its values are written bare or quoted. A refused
 * relation is reported through the Outcome before anything reaches the sink. begin and end write
 * the bounds of a transaction; write issues neither, so they are for the caller to place.
 */
#include "app/file/SqlFormat.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

// One value that fails the test turns the whole column into text. With no rows, the declared type
// alone decides.
bool integerColumn(const Attribute& attribute) {
    if (!attribute.isInteger()) return false;
    const auto rows = static_cast<std::size_t>(attribute.getSize());
    for (std::size_t row = 0; row < rows; ++row) {
        if (!SqlFormat::isSqlInteger(attribute.viewValue(row))) return false;
    }
    return true;
}

// Starts from the declared length, or from 1 for an integer attribute or a length not above zero,
// so the result is at least 1. A declared 5 with a longest value of 8 characters gives 8; an
// integer column holding 007 gives 3.
std::size_t varcharLength(const Attribute& attribute) {
    std::size_t length =
        attribute.getLength() > 0 && !attribute.isInteger() ? static_cast<std::size_t>(attribute.getLength()) : 1;
    const auto rows = static_cast<std::size_t>(attribute.getSize());
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t width = displayWidth(attribute.viewValue(row));
        if (width > length) length = width;
    }
    return length;
}

// Whether the tuples differ in the values of the attributes keys.
bool uniqueOver(const Relation& relation, const std::vector<std::size_t>& keys) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    std::unordered_set<std::string> seen;
    seen.reserve(rows);
    std::string joined;
    for (std::size_t row = 0; row < rows; ++row) {
        joined.clear();
        for (std::size_t k : keys) {
            std::string_view value = attributes[k].viewValue(row);
            // The size before each value keeps the joined text unambiguous: ab, c becomes 2:ab1:c,
            // while a, bc becomes 1:a2:bc. Without it both would be abc and pass for a repeat.
            joined += std::to_string(value.size());
            joined += ':';
            joined.append(value);
        }
        if (!seen.insert(joined).second) return false;
    }
    return true;
}

}  // namespace

bool SqlFormat::isSqlInteger(std::string_view value) {
    const bool negative = value.starts_with('-');
    std::string_view digits = negative ? value.substr(1) : value;
    // Ten digits are enough for the 32-bit range, and the cap keeps the sum below from overflowing
    // 64 bits.
    if (digits.empty() || digits.size() > 10) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    if (digits.size() > 1 && digits.front() == '0') return false;
    // A database would give -0 back as 0, which is not the same text.
    if (negative && digits == "0") return false;
    std::int64_t number = 0;
    for (char c : digits) number = number * 10 + (c - '0');
    // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
    return negative ? number <= 2147483648LL : number <= 2147483647LL;
}

std::string SqlFormat::identifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void SqlFormat::literal(std::string_view value, OutputSink& sink) {
    sink.append('\'');
    for (char c : value) {
        if (c == '\'') sink.append('\'');
        sink.append(c);
    }
    sink.append('\'');
}

void SqlFormat::begin(OutputSink& sink) { sink.append("BEGIN;\n"); }

void SqlFormat::end(OutputSink& sink) { sink.append("COMMIT;\n"); }

SqlFormat::Outcome SqlFormat::write(const Relation& relation, OutputSink& sink) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const std::string table = identifier(relation.viewTableName());
    if (attributes.empty()) return {false, "it has no attributes, and an SQL table needs a column"};
    std::unordered_set<std::string> names;
    for (const Attribute& attribute : attributes) {
        if (!names.insert(attribute.getName()).second) {
            return {false, "it has two attributes named " + attribute.getName() +
                               ", and the columns of an SQL table need names of their own"};
        }
    }
    Outcome outcome;
    std::vector<bool> integer;
    std::vector<std::size_t> keys;
    std::string create = "CREATE TABLE " + table + " (";
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        // Kept by position, so that the INSERT loop quotes by the same choice as the declared
        // type.
        integer.push_back(integerColumn(attributes[k]));
        if (k > 0) create += ", ";
        create += identifier(attributes[k].getName());
        create += integer.back() ? " INTEGER" : " VARCHAR(" + std::to_string(varcharLength(attributes[k])) + ")";
        if (attributes[k].isKey()) keys.push_back(k);
    }
    if (!keys.empty()) {
        if (uniqueOver(relation, keys)) {
            create += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i > 0) create += ", ";
                create += identifier(attributes[keys[i]].getName());
            }
            create += ")";
        } else {
            // Only the constraint is dropped; the table and all its rows are still written, and
            // written stays true.
            outcome.note = "its key repeats a value, so it is written without PRIMARY KEY";
        }
    }
    create += ");\n";
    sink.append(create);
    const std::string head = "INSERT INTO " + table + " VALUES (";
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    for (std::size_t row = 0; row < rows; ++row) {
        sink.append(head);
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (k > 0) sink.append(", ");
            std::string_view value = attributes[k].viewValue(row);
            if (integer[k]) {
                // Bare text is possible because integerColumn has checked every value of this
                // column.
                sink.append(value);
            } else {
                literal(value, sink);
            }
        }
        sink.append(");\n");
    }
    return outcome;
}

}  // namespace dbms
