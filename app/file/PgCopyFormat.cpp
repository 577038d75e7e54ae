/*
 * Writes a relation as a table definition followed by its tuples as COPY data. write() lets
 * SqlTable decide whether the relation can be written, how names are quoted and which values are
 * NULL; field() escapes the other values straight into the sink's block.
 */
#include "app/file/PgCopyFormat.h"

#include <vector>

namespace dbms {

void PgCopyFormat::field(std::string_view value, OutputBlock& sink) {
    static constexpr char kHex[] = "0123456789abcdef";
    // At most four bytes for each (\xNN).
    char* at = sink.room(4 * value.size());
    // Only the bytes really written are counted at the end: a, tab, b asks for 12 bytes of room,
    // becomes a\x09b and advances by 6.
    char* const start = at;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            *at++ = '\\';
            *at++ = '\\';
        } else if (byte < 0x20 || byte == 0x7F) {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = kHex[byte >> 4U];
            *at++ = kHex[byte & 0xFU];
        } else {
            *at++ = c;
        }
    }
    sink.advance(static_cast<std::size_t>(at - start));
}

SqlFormat::Outcome PgCopyFormat::write(const Relation& relation, OutputBlock& sink, const SqlOptions& options) {
    const SqlTable table(relation, options);
    // Refused before the first append, so the sink gets nothing of a relation that cannot be
    // written.
    if (!table.writable()) return {false, table.note()};
    sink.append(table.createStatement());
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    std::string copy = "COPY " + table.quotedName() + " (";
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        if (k > 0) copy += ", ";
        copy += SqlTable::identifier(attributes[k].getName());
    }
    copy += ") FROM stdin;\n";
    sink.append(copy);
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (k > 0) sink.append('\t');
            const std::string_view value = attributes[k].viewValue(row);
            // The NULL mark bypasses field(), which would double its backslash; a value that is
            // itself \N goes through field() and arrives as \\N, so the two stay distinct.
            if (table.writesNull(value)) {
                sink.append("\\N");
            } else {
                field(value, sink);
            }
        }
        sink.append('\n');
    }
    sink.append("\\.\n");
    return {true, table.note()};
}

}  // namespace dbms
