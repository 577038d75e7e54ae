#include "app/file/CsvFormat.h"

#include <array>
#include <string>
#include <vector>

namespace dbms {

namespace {

constexpr std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> quoted{};
    for (unsigned char c : {',', '"', '\r', '\n'}) quoted[c] = true;
    return quoted;
}();

bool needsQuotes(std::string_view value) {
    for (char c : value) {
        if (kQuoted[static_cast<unsigned char>(c)]) return true;
    }
    // A field that begins as a byte-order mark does is quoted, so that no reader skips it.
    return value.starts_with("\xEF\xBB\xBF");
}

// Appends the field to sink, quoted when it must be.
void appendField(std::string_view value, bool alone, OutputBlock& sink) {
    if (!needsQuotes(value) && !(alone && value.empty())) {
        sink.append(value);
        return;
    }
    // At most every byte doubled, and the two quotes.
    char* at = sink.room(2 * value.size() + 2);
    char* const start = at;
    *at++ = '"';
    for (char c : value) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    sink.advance(static_cast<std::size_t>(at - start));
}

}  // namespace

void CsvFormat::field(std::string_view value, bool alone, OutputBlock& sink) { appendField(value, alone, sink); }

void CsvFormat::write(const Relation& relation, OutputBlock& sink) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    if (attributes.empty()) return;
    const bool alone = attributes.size() == 1;
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        if (k > 0) sink.append(',');
        appendField(attributes[k].getName(), alone, sink);
    }
    sink.append("\r\n");
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (k > 0) sink.append(',');
            appendField(attributes[k].viewValue(row), alone, sink);
        }
        sink.append("\r\n");
    }
}

}  // namespace dbms
