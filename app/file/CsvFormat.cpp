#include "app/file/CsvFormat.h"

#include <vector>

namespace dbms {

namespace {

bool needsQuotes(std::string_view value) {
    for (char c : value) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    // A field that begins as a byte-order mark does is quoted, so that no reader skips it.
    return value.starts_with("\xEF\xBB\xBF");
}

}  // namespace

void CsvFormat::field(std::string_view value, bool alone, OutputSink& sink) {
    if (!needsQuotes(value) && !(alone && value.empty())) {
        sink.append(value);
        return;
    }
    sink.append('"');
    for (char c : value) {
        if (c == '"') sink.append('"');
        sink.append(c);
    }
    sink.append('"');
}

void CsvFormat::write(const Relation& relation, OutputSink& sink) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    if (attributes.empty()) return;
    const bool alone = attributes.size() == 1;
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        if (k > 0) sink.append(',');
        field(attributes[k].getName(), alone, sink);
    }
    sink.append("\r\n");
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t k = 0; k < attributes.size(); ++k) {
            if (k > 0) sink.append(',');
            field(attributes[k].viewValue(row), alone, sink);
        }
        sink.append("\r\n");
    }
}

}  // namespace dbms
