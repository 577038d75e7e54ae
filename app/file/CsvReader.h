#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// Where a byte of a text lies, as a person counts: line and column from 1,
// the column in characters (UTF-8 sequences count once).
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition positionOf(std::string_view text, std::size_t offset);

// One field of a record: its value, and where its text lies in the input
// (quotes included), so that a fault in the value can be placed.
struct CsvField {
    std::string_view value;
    std::size_t rawBegin = 0;
    std::size_t rawEnd = 0;
};

// How the records of a text are laid out, beyond the dialect's defaults.
struct CsvLayout {
    char separator = ',';
    // Double quotes enclose fields (CSV); without, a quote is a character (TSV).
    bool quoting = true;
    // A run of separators separates as one, and separates nothing at the start or end of a line.
    bool collapse = false;
    // Lines that begin with it are skipped; empty: none.
    std::string comment;
    // Lines skipped at the start, before any record.
    std::size_t skip = 0;
};

// Reads records from a text held whole in memory. CSV as RFC 4180 has it:
// fields separated by commas, records ended by CRLF or LF, a field in double
// quotes may hold commas, line ends and doubled quotes. TSV: fields separated
// by tabs, no quoting, a double quote is a character like any other. A line
// end after the last record is optional; a byte-order mark at the start is
// skipped. Empty lines are skipped wherever they stand (those within the
// records are counted), and so are the lines the layout skips. Malformed input (an unterminated quote, text after a
// closing quote, a quote inside an unquoted field) stops the reader with error() set.
class CsvReader {
public:
    enum class Dialect { Csv, Tsv };

    CsvReader(std::string_view text, Dialect dialect);
    CsvReader(std::string_view text, CsvLayout layout);

    // The next record into fields; false at the end of the text or at an
    // error. The values stay valid until the next call.
    bool next(std::vector<CsvField>& fields);
    // The line on which the record last read begins.
    std::size_t recordLine() const { return recordLine_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Where the error lies in the text.
    std::size_t errorOffset() const { return errorOffset_; }
    // Empty lines skipped between records, and the line of the first of them.
    std::size_t blankLinesWithin() const { return blankWithin_; }
    std::size_t firstBlankLine() const { return firstBlank_; }
    // Whether a value of the last record read was taken out of the text (its doubled quotes made single).
    bool valuesTakenOut() const { return !unquotedAt_.empty(); }
    // Whether the last record read ended with the text rather than a line end.
    bool recordUnended() const { return unended_; }

private:
    bool fail(std::size_t offset, std::string message);
    bool readQuoted(std::vector<CsvField>& fields, bool& recordEnds);
    bool readRecord(std::vector<CsvField>& fields);
    // Sets the next field of the record.
    void add(std::vector<CsvField>& fields, const CsvField& field) {
        if (count_ < fields.size()) [[likely]] {
            fields[count_] = field;
        } else {
            addBeyond(fields, field);
        }
        ++count_;
    }
    static void addBeyond(std::vector<CsvField>& fields, const CsvField& field);
    // Moves at_ past what precedes a record: empty and skipped lines, and
    // leading separators where runs collapse.
    void skipToRecord();
    bool afterSeparator(std::vector<CsvField>& fields);
    // Past the rest of a run of separators, and whether the record ends there.
    bool collapsedRunEnds();
    void skipLine();

    std::string_view text_;
    char separator_;
    // The bytes that end the text of a field that is not quoted.
    std::array<bool, 256> stops_{};
    bool quoting_;
    bool collapse_;
    std::string comment_;
    std::size_t blankWithin_ = 0;
    std::size_t blankPending_ = 0;
    std::size_t firstBlank_ = 0;
    std::size_t firstPending_ = 0;
    bool unended_ = false;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t recordLine_ = 0;
    std::size_t count_ = 0;
    // The values of quoted fields with doubled quotes, taken out of the text.
    std::string unquoted_;
    std::vector<std::size_t> unquotedAt_;
    std::string error_;
    std::size_t errorOffset_ = 0;
};

}  // namespace dbms
