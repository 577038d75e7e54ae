/*
 * Draws a relation as a box of UTF-8 line characters, with its name above and its tuple count
 * below. write goes over the cells twice: first to find the widest text of each column, then to
 * print each cell padded to that width. Both passes must show a value in the same form, or the
 * padding no longer fits.
 */
#include "app/file/BoxFormat.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

void repeat(OutputSink& sink, std::string_view text, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) sink.append(text);
}

// A ruler: left, then for each column its width in horizontal lines, joined by middle, then right.
void ruler(OutputSink& sink, const std::vector<std::size_t>& widths, std::string_view left, std::string_view middle,
           std::string_view right) {
    sink.append(left);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (k > 0) sink.append(middle);
        // The two extra lines cover the blank on either side of a cell's text, so a column of
        // width 5 gets 7.
        repeat(sink, "\xE2\x94\x80", widths[k] + 2);
    }
    sink.append(right);
    sink.append('\n');
}

void cell(OutputSink& sink, std::string_view text, std::size_t width, bool right) {
    // The width must be at least that of the text: the subtraction is unsigned, and a negative
    // result would wrap to an enormous padding. It counts display width, not bytes, so text beyond
    // ASCII still lines up.
    const std::size_t pad = width - displayWidth(text);
    sink.append(' ');
    if (right) repeat(sink, " ", pad);
    sink.append(text);
    if (!right) repeat(sink, " ", pad);
    // Each cell closes with its own bar; the caller writes the one that opens the row.
    sink.append(" \xE2\x94\x82");
}

}  // namespace

void BoxFormat::write(const Relation& relation, OutputSink& sink) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    sink.append(printable(relation.viewTableName()));
    sink.append('\n');
    const std::string count = std::to_string(rows) + (rows == 1 ? " tuple" : " tuples");
    // Without columns there is no box to draw, but the rows are still counted.
    if (attributes.empty()) {
        sink.append("(no attributes, " + count + ")\n");
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<std::size_t> widths;
    for (const Attribute& attribute : attributes) {
        names.push_back(printable(attribute.getName()));
        types.push_back(printable(attribute.getTypeLine()));
        // The name and the type line are both printed in the column, so the wider one is its least
        // width, even with no rows.
        std::size_t width = std::max(displayWidth(names.back()), displayWidth(types.back()));
        for (std::size_t row = 0; row < rows; ++row) {
            std::string_view value = attribute.viewValue(row);
            // A value with control bytes is measured in its printable form, as that is what the
            // second pass writes; other values need no new string.
            std::size_t shown = hasControlBytes(value) ? displayWidth(printable(value)) : displayWidth(value);
            if (shown > width) width = shown;
        }
        widths.push_back(width);
    }
    const std::string_view bar = "\xE2\x94\x82";
    ruler(sink, widths, "\xE2\x94\x8C", "\xE2\x94\xAC", "\xE2\x94\x90");
    sink.append(bar);
    for (std::size_t k = 0; k < attributes.size(); ++k) cell(sink, names[k], widths[k], false);
    sink.append('\n');
    sink.append(bar);
    for (std::size_t k = 0; k < attributes.size(); ++k) cell(sink, types[k], widths[k], false);
    sink.append('\n');
    ruler(sink, widths, "\xE2\x94\x9C", "\xE2\x94\xBC", "\xE2\x94\xA4");
    // Lives outside the loops because value may become a view into it, which must stay valid until
    // cell has written it.
    std::string shown;
    for (std::size_t row = 0; row < rows; ++row) {
        sink.append(bar);
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            std::string_view value = attributes[k].viewValue(row);
            if (hasControlBytes(value)) {
                shown = printable(value);
                value = shown;
            }
            // Integers are set to the right so that their digits line up; names and types stay on
            // the left in every column.
            cell(sink, value, widths[k], attributes[k].isInteger());
        }
        sink.append('\n');
    }
    ruler(sink, widths, "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\x98");
    sink.append(count);
    sink.append('\n');
}

}  // namespace dbms
