/*
 * Reads paragraphs of named values and writes them as CSV in two steps. The first pass collects
 * the names as columns and the values as records; the header can be written only after it, since
 * the last paragraph may still bring a new name. A fault ends the reading at once, with the error
 * and its line set and the CSV still empty.
 */
#include "app/file/Stanzas.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace dbms {
namespace {

bool onlyWhiteSpace(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

void appendQuoted(std::string& csv, std::string_view value) {
    csv += '"';
    for (char c : value) {
        if (c == '"') csv += '"';
        csv += c;
    }
    csv += '"';
}

}  // namespace

StanzaText stanzasAsCsv(std::string_view text) {
    StanzaText result;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> columnOf;
    // The values of each paragraph, by column; a column it lacks is absent (npos).
    std::vector<std::vector<std::string>> records;
    std::vector<std::vector<bool>> present;
    std::size_t line = 0;
    std::size_t column = std::string::npos;
    bool inParagraph = false;
    // A byte order mark left in place would become part of the first name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line;
        if (content.ends_with('\r')) content.remove_suffix(1);
        if (onlyWhiteSpace(content)) {
            // The column keeps its old value here, so a continuation line must test inParagraph as
            // well.
            inParagraph = false;
            continue;
        }
        // A comment line leaves the paragraph and its column as they are, so a value may continue
        // after it.
        if (content.front() == '#') continue;
        if (content.front() == ' ' || content.front() == '\t') {
            if (!inParagraph || column == std::string::npos) {
                result.error = "a line that begins with white space continues a value, and no value comes before it";
                result.errorLine = line;
                return result;
            }
            std::string& value = records.back()[column];
            value += '\n';
            value.append(content);
            continue;
        }
        const std::size_t colon = content.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            result.error = "a line of a paragraph is \"Name: value\", or continues a value with a blank or a tab first";
            result.errorLine = line;
            return result;
        }
        if (!inParagraph) {
            inParagraph = true;
            records.emplace_back(names.size());
            present.emplace_back(names.size(), false);
            result.lines.push_back(line);
        }
        const std::string name(content.substr(0, colon));
        auto [at, inserted] = columnOf.emplace(name, names.size());
        if (inserted) names.push_back(name);
        column = at->second;
        // Only the current record is widened for a new name. Earlier ones stay short, which is why
        // the writing loop tests their size.
        if (records.back().size() <= column) {
            records.back().resize(names.size());
            present.back().resize(names.size(), false);
        }
        std::string_view value = content.substr(colon + 1);
        // A value of blanks alone finds npos, which min() turns into its whole size, so it becomes
        // empty.
        value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
        // A name repeated within a paragraph replaces its earlier value.
        records.back()[column].assign(value);
        present.back()[column] = true;
    }
    std::string& csv = result.csv;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) csv += ',';
        appendQuoted(csv, names[k]);
    }
    csv += '\n';
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k > 0) csv += ',';
            // A missing value leaves nothing between the commas, while one present but empty is
            // written as two quotes.
            if (k < records[r].size() && present[r][k]) appendQuoted(csv, records[r][k]);
        }
        csv += '\n';
    }
    return result;
}

}  // namespace dbms
