/*
 * Writes one relation as a Markdown table: a heading, the header row, the row that sets each
 * column's alignment, then the tuples up to the limit. write() opens a row with a bar and cell()
 * closes each cell with one, so both must keep to that split.
 */
#include "app/file/MarkdownFormat.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

// Escaping runs after printable(), so a backslash that printable() puts in is doubled too. The
// value a|b is written as a\|b between blanks, then the bar.
void cell(std::string_view value, OutputBlock& sink) {
    std::string shown;
    if (hasControlBytes(value)) {
        shown = printable(value);
        value = shown;
    }
    sink.append(' ');
    for (char c : value) {
        if (c == '|' || c == '\\') sink.append('\\');
        sink.append(c);
    }
    sink.append(" |");
}

}  // namespace

void MarkdownFormat::write(const Relation& relation, OutputBlock& sink, std::optional<std::size_t> limit) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    sink.append("### ");
    sink.append(printable(relation.viewTableName()));
    sink.append("\n\n");
    if (attributes.empty()) {
        sink.append("(no attributes)\n");
        return;
    }
    sink.append('|');
    for (const Attribute& attribute : attributes) cell(attribute.getName(), sink);
    sink.append("\n|");
    for (const Attribute& attribute : attributes) sink.append(attribute.isInteger() ? " ---: |" : " --- |");
    sink.append('\n');
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    // A limit of 0 still writes the header, and with 5 tuples the last line reads "(5 tuples, the
    // first 0 shown)".
    const std::size_t shown = limit && *limit < rows ? *limit : rows;
    for (std::size_t row = 0; row < shown; ++row) {
        sink.append('|');
        for (const Attribute& attribute : attributes) cell(attribute.viewValue(row), sink);
        sink.append('\n');
    }
    if (shown < rows)
        sink.append("\n(" + std::to_string(rows) + " tuples, the first " + std::to_string(shown) + " shown)\n");
}

}  // namespace dbms
