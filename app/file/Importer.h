#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/CsvReader.h"
#include "app/file/ImportProgress.h"
#include "app/file/WhiteSpaceMap.h"

namespace dbms {

struct ImportOptions {
    CsvReader::Dialect dialect = CsvReader::Dialect::Csv;
    // What each blank of a value or a header name becomes; unset, a blank is refused.
    std::optional<std::string> blankAs{};
    // The dialect's separator unless set.
    std::optional<char> separator{};
    bool collapse = false;
    std::string comment{};
    std::size_t skip = 0;
    // The attribute names, for a text whose first record is no header.
    std::vector<std::string> header{};
    // Records with fewer fields than the header get empty values for the rest.
    bool pad = false;
    // The attributes of the PRIMARY KEY, as the header names them.
    std::vector<std::string> key{};
    // What blanks, tabs and line ends become, so that WhiteSpaceMap::decode
    // gives each value back: a value that already holds a text is refused.
    WhiteSpaceMap map{};
};

// Turns a CSV or TSV text, whose first record names the attributes, into the
// statements that make it a relation: one CREATE TABLE line and one INSERT
// line a record, written as a person types them, which OPEN replays into the
// same values. An attribute is INTEGER when every value of its column is a
// whole number written in decimal (which INSERT takes without quotes), else
// VARCHAR of its longest value in characters.
//
// A text the statements cannot carry is refused whole: white space or a NUL
// byte in a value or a name (blanks only when blankAs does not replace them),
// bytes that are not UTF-8, a header name that is no name, two attributes of
// one name, a record whose field count differs from the header's, a key that
// names no attribute or repeats a value, malformed CSV.
class Importer {
public:
    struct Column {
        std::string name;
        bool integer = true;
        // The longest value, in characters.
        std::size_t longest = 0;
        bool key = false;
    };
    struct Refusal {
        // Where in the text the fault lies; npos for a fault of the whole text or of the options.
        std::size_t offset = std::string::npos;
        std::string message;
    };

    Importer(std::string_view text, std::string relationName, ImportOptions options);

    // Reads and checks the whole text; false, with refusal() set, when it cannot come in.
    bool check();
    // After a check() that passed: the CREATE TABLE line, then the INSERT
    // lines in record order, given to emit in blocks of whole lines, each
    // ended by a line end but the last of a block.
    void writeLines(const std::function<void(std::string_view)>& emit) const;

    const std::vector<Column>& columns() const { return columns_; }
    const Refusal& refusal() const { return refusal_; }
    // After check(): what was taken in a way that deserves a note.
    struct Notes {
        std::size_t padded = 0;
        std::size_t firstPaddedLine = 0;
        std::size_t blankLines = 0;
        std::size_t firstBlankLine = 0;
        // The line of a last record that the text ends without a line end; 0 when none.
        std::size_t unendedLine = 0;
        // A separator that a header of one field holds, as --delimiter takes it; empty when none.
        std::string separatorHint;
    };
    const Notes& notes() const { return notes_; }
    std::string createLine() const;
    // Where check() and writeLines() note how far they are, once a block of rows.
    void reportTo(ImportProgress* progress) { progress_ = progress; }

private:
    bool refuse(std::size_t offset, std::string message);
    // How many rows check() and writeLines() take between two notes of their progress.
    static constexpr std::size_t kRowsPerNote = 1024;
    bool readHeader(CsvReader& reader, std::vector<CsvField>& fields);
    // The separator that the single field of the header seems to hold.
    std::string separatorIn(const CsvField& header) const;
    bool markKey();
    // The value with its blanks replaced; refuses (false) what cannot be carried.
    struct ValueFacts {
        bool wholeNumber = false;
        std::size_t characters = 0;
    };
    // Most values are plain ASCII text or whole numbers: one look at each
    // byte's class tells them (true), and only the rest take carried().
    bool plainFacts(std::string_view value, ValueFacts& facts) const {
        const std::size_t size = value.size();
        const std::size_t start = size > 1 && value[0] == '-' ? 1 : 0;
        unsigned classes = 0;
        for (std::size_t i = start; i < size; ++i) classes |= byteClasses_[static_cast<unsigned char>(value[i])];
        if ((classes & kNeedsLook) != 0) return false;
        facts.wholeNumber = size > 0 && (classes & kNotDigit) == 0;
        facts.characters = size;
        return true;
    }
    bool carried(const CsvField& field, std::string_view& value, std::string& room, std::size_t column,
                 ValueFacts& facts);

    std::string_view text_;
    std::string relationName_;
    ImportOptions options_;
    CsvLayout layout_;
    // blankAs and map together; reversible_ when map alone.
    WhiteSpaceMap map_;
    bool reversible_ = false;
    // What a byte of a value may need: kNotDigit for all but 0 to 9,
    // kNeedsLook for those the full pass of carried() must see.
    static constexpr unsigned kNotDigit = 1;
    static constexpr unsigned kNeedsLook = 2;
    std::array<unsigned, 256> byteClasses_{};
    Notes notes_;
    // Where each value of each record lies in the text, as offset and size,
    // so that the lines are written without reading the text again; not kept
    // (and the text read again) when a value is not a part of the text or the
    // text is too long for 32-bit offsets.
    std::unique_ptr<std::uint32_t[]> spans_;
    std::size_t spansUsed_ = 0;
    std::size_t spansRoom_ = 0;
    bool spansKept_ = false;
    void keepSpans(const std::vector<CsvField>& fields, bool takenOut);
    std::vector<Column> columns_;
    std::vector<std::size_t> keyColumns_;
    std::size_t rows_ = 0;
    ImportProgress* progress_ = nullptr;
    Refusal refusal_;
};

// Why word cannot name a relation or an attribute in a statement (one token
// of UTF-8 text that the statements do not take for punctuation of their
// own); "" when it can.
std::string whyNoName(std::string_view word);

}  // namespace dbms
