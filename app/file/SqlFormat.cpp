/*
 * Writes a relation as SQL text into an output block, once SqlTable has settled whether and how it
 * can be written. write() asks the table first and appends nothing when it refuses, so a refused
 * relation leaves no partial output. It opens no transaction of its own: begin() and end() are
 * there to go around the calls.
 */
#include "app/file/SqlFormat.h"

#include <vector>

namespace dbms {

void SqlFormat::literal(std::string_view value, OutputBlock& sink) {
    // At most every byte doubled, and the two quotes.
    char* at = sink.room(2 * value.size() + 2);
    char* const start = at;
    *at++ = '\'';
    for (char c : value) {
        if (c == '\'') *at++ = '\'';
        *at++ = c;
    }
    *at++ = '\'';
    // Claims only the bytes used: it's gets room for 10 bytes and takes 7.
    sink.advance(static_cast<std::size_t>(at - start));
}

void SqlFormat::begin(OutputBlock& sink) { sink.append("BEGIN;\n"); }

void SqlFormat::end(OutputBlock& sink) { sink.append("COMMIT;\n"); }

SqlFormat::Outcome SqlFormat::write(const Relation& relation, OutputBlock& sink, const SqlOptions& options) {
    const SqlTable table(relation, options);
    if (!table.writable()) return {false, table.note()};
    sink.append(table.createStatement());
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const std::string head = "INSERT INTO " + table.quotedName() + " VALUES\n(";
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    std::size_t inStatement = 0;
    std::size_t bytes = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        if (inStatement == 0) {
            sink.append(head);
        } else {
            sink.append(",\n(");
        }
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (k > 0) sink.append(", ");
            std::string_view value = attributes[k].viewValue(row);
            bytes += value.size();
            if (table.writesNull(value)) {
                sink.append("NULL");
            } else if (table.bare(k)) {
                sink.append(value);
            } else {
                literal(value, sink);
            }
        }
        sink.append(')');
        // The last test closes the final statement: 2500 short tuples give statements of 1000,
        // 1000 and 500. The byte limit is tested after a tuple, so the last one may pass it.
        if (++inStatement == kRowsPerInsert || bytes >= kBytesPerInsert || row + 1 == rows) {
            sink.append(";\n");
            inStatement = 0;
            bytes = 0;
        }
    }
    return {true, table.note()};
}

}  // namespace dbms
