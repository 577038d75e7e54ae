/*
 * Draws a relation as text for people, either as a box with a line a tuple or expanded, with a
 * line a field. The box takes two passes over the shown values: the first measures the columns,
 * fitted then cuts the widths to the bound of the line, and the second draws with those widths.
 * Widths count terminal columns, not bytes, and a value with control bytes is measured and drawn
 * in the same escaped form, so the bars stay aligned. Output goes straight into the caller's
 * block, and nothing is kept between calls.
 */
#include "app/file/BoxFormat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

// These take three bytes but one column each, so widths count one for them where size() would say
// three.
constexpr std::string_view kBar = "\xE2\x94\x82";
constexpr std::string_view kLine = "\xE2\x94\x80";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

void repeat(OutputBlock& sink, std::string_view text, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) sink.append(text);
}

void blanks(OutputBlock& sink, std::size_t count) {
    std::memset(sink.room(count), ' ', count);
    sink.advance(count);
}

// A ruler: left, then for each column its width in horizontal lines, joined by middle, then right.
void ruler(OutputBlock& sink, const std::vector<std::size_t>& widths, std::string_view left, std::string_view middle,
           std::string_view right) {
    sink.append(left);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (k > 0) sink.append(middle);
        // The 2 stands for the blanks that cell puts around its text, so the joints meet the bars
        // of the rows: widths 3 and 5 give 5 and 7 lines, 15 columns with the three joints.
        repeat(sink, kLine, widths[k] + 2);
    }
    sink.append(right);
    sink.append('\n');
}

// text in width columns, padded with blanks on the left (right) or the
// right, or cut with an ellipsis when it is wider.
void fill(OutputBlock& sink, std::string_view text, std::size_t width, bool right) {
    std::size_t shown = displayWidth(text);
    std::string_view cut = text;
    bool ellipsis = false;
    if (shown > width) {
        // A column is kept for the ellipsis, and prefixWithin leaves in shown the columns its
        // prefix takes. In a width of 5, "terminal" becomes "term" and the ellipsis: shown is 4,
        // then 5, and pad is 0. A prefix that falls short of the cut gets its missing columns from
        // pad. width must be at least 1 here, or width - 1 would wrap around.
        cut = text.substr(0, prefixWithin(text, width - 1, shown));
        ellipsis = true;
        ++shown;
    }
    const std::size_t pad = width - shown;
    if (right) blanks(sink, pad);
    sink.append(cut);
    if (ellipsis) sink.append(kEllipsis);
    if (!right) blanks(sink, pad);
}

// Closes its cell with a bar but does not open it: the caller writes the first bar of a row.
void cell(OutputBlock& sink, std::string_view text, std::size_t width, bool right) {
    sink.append(' ');
    fill(sink, text, width, right);
    sink.append(' ');
    sink.append(kBar);
}

// The value as shown: control bytes as \xNN, in held when they are there.
std::string_view shownValue(std::string_view value, std::string& held) {
    // A value without control bytes is returned uncopied; otherwise the view points into held and
    // lasts until held changes, so callers use it up before they ask for the next.
    if (!hasControlBytes(value)) return value;
    held = printable(value);
    return held;
}

std::string countText(std::size_t rows, std::size_t shown) {
    std::string count = std::to_string(rows) + (rows == 1 ? " tuple" : " tuples");
    if (shown < rows) count += ", the first " + std::to_string(shown) + " shown";
    return count;
}

void writeExpanded(const Relation& relation, std::size_t shownRows, std::size_t maxWidth, OutputBlock& sink) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    std::vector<std::string> names;
    std::size_t nameWidth = 0;
    for (const Attribute& attribute : attributes) {
        names.push_back(printable(attribute.getName()));
        nameWidth = std::max(nameWidth, displayWidth(names.back()));
    }
    // The values get what the names and " │ " leave of the line, at least a column.
    std::size_t valueWidth = 0;
    // 0 stays "no bound". With a maxWidth of 40 and names of 10 columns the values get 27; the
    // comparison comes first so that the unsigned subtraction cannot wrap around.
    if (maxWidth > 0) valueWidth = maxWidth > nameWidth + 4 ? maxWidth - nameWidth - 3 : 1;
    std::string held;
    for (std::size_t row = 0; row < shownRows; ++row) {
        const std::string label = "[ tuple " + std::to_string(row + 1) + " ]";
        sink.append(kLine);
        sink.append(label);
        const std::size_t lineWidth = maxWidth > 0 ? std::min<std::size_t>(maxWidth, nameWidth + 12) : nameWidth + 12;
        // With names of 10 columns lineWidth is 22: one line, the 11 bytes of "[ tuple 1 ]" and 10
        // more lines. A label that already fills the width gets none.
        if (lineWidth > label.size() + 1) repeat(sink, kLine, lineWidth - label.size() - 1);
        sink.append('\n');
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            fill(sink, names[k], nameWidth, false);
            sink.append(' ');
            sink.append(kBar);
            sink.append(' ');
            const std::string_view value = shownValue(attributes[k].viewValue(row), held);
            // fill serves only to cut here; a value that fits is written without blanks after it.
            if (valueWidth > 0 && displayWidth(value) > valueWidth) {
                fill(sink, value, valueWidth, false);
            } else {
                sink.append(value);
            }
            sink.append('\n');
        }
    }
}

}  // namespace

std::vector<std::size_t> BoxFormat::fitted(const std::vector<std::size_t>& natural, std::size_t maxWidth) {
    const std::size_t count = natural.size();
    // Each column takes its width, two blanks and a line.
    const std::size_t frame = 1 + 3 * count;
    std::size_t total = frame;
    for (std::size_t width : natural) total += width;
    if (maxWidth == 0 || total <= maxWidth) return natural;
    // Not even a column each fits, so the line is allowed to be longer than maxWidth: four columns
    // need 17, whatever the bound. Returning here also keeps the subtraction of frame from
    // wrapping around.
    if (maxWidth < frame + count) return std::vector<std::size_t>(count, 1);
    std::size_t budget = maxWidth - frame;
    // The widest columns are cut to a common width, the largest that fits;
    // what is left over goes a column each to the first of them.
    std::vector<std::size_t> sorted = natural;
    std::ranges::sort(sorted);
    std::size_t cap = 0;
    std::size_t below = 0;
    // Goes from the narrowest column up, sharing what is left equally among the rest, until one
    // wants more than its share. Widths 10, 3 and 20 in a line of 30 leave a budget of 20: 3 is
    // within 6, then 10 exceeds 17 / 2 = 8, so cap is 8. The total exceeds the bound, so some
    // column must stop the loop and set cap.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t wider = count - i;
        const std::size_t fair = (budget - below) / wider;
        if (sorted[i] > fair) {
            cap = fair;
            break;
        }
        below += sorted[i];
    }
    std::vector<std::size_t> widths(count);
    std::size_t left = budget;
    for (std::size_t k = 0; k < count; ++k) {
        widths[k] = std::max<std::size_t>(std::min(natural[k], cap), 1);
        left -= std::min(left, widths[k]);
    }
    // The division left fewer columns than there are cut ones, so one pass hands them out: 8, 3
    // and 8 use 19 of 20, and the first becomes 9.
    for (std::size_t k = 0; k < count && left > 0; ++k) {
        if (natural[k] > widths[k]) {
            ++widths[k];
            --left;
        }
    }
    return widths;
}

void BoxFormat::write(const Relation& relation, OutputBlock& sink, const BoxOptions& options) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    const std::size_t shownRows = options.limit ? std::min(*options.limit, rows) : rows;
    sink.append(printable(relation.viewTableName()));
    sink.append('\n');
    // Comes before the choice of layout, so a relation without attributes gets this line in both.
    if (attributes.empty()) {
        sink.append("(no attributes, " + countText(rows, shownRows) + ")\n");
        return;
    }
    if (options.expanded) {
        writeExpanded(relation, shownRows, options.maxWidth, sink);
        sink.append(countText(rows, shownRows) + "\n");
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<std::size_t> widths;
    std::string held;
    for (const Attribute& attribute : attributes) {
        names.push_back(printable(attribute.getName()));
        types.push_back(printable(attribute.getTypeLine()));
        std::size_t width = std::max(displayWidth(names.back()), displayWidth(types.back()));
        // Only the tuples that will be shown are measured; a wide value beyond the limit does not
        // widen its column.
        for (std::size_t row = 0; row < shownRows; ++row) {
            width = std::max(width, displayWidth(shownValue(attribute.viewValue(row), held)));
        }
        widths.push_back(width);
    }
    widths = fitted(widths, options.maxWidth);
    ruler(sink, widths, "\xE2\x94\x8C", "\xE2\x94\xAC", "\xE2\x94\x90");
    sink.append(kBar);
    for (std::size_t k = 0; k < attributes.size(); ++k) cell(sink, names[k], widths[k], false);
    sink.append('\n');
    sink.append(kBar);
    for (std::size_t k = 0; k < attributes.size(); ++k) cell(sink, types[k], widths[k], false);
    sink.append('\n');
    ruler(sink, widths, "\xE2\x94\x9C", "\xE2\x94\xBC", "\xE2\x94\xA4");
    for (std::size_t row = 0; row < shownRows; ++row) {
        sink.append(kBar);
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            cell(sink, shownValue(attributes[k].viewValue(row), held), widths[k], attributes[k].isInteger());
        }
        sink.append('\n');
    }
    ruler(sink, widths, "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\x98");
    sink.append(countText(rows, shownRows) + "\n");
}

}  // namespace dbms
