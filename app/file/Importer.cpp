/*
 * Checks a delimited text in full, settles the type, width and key of its columns, and then writes
 * it out as CREATE TABLE and INSERT lines. The constructor prepares the layout, the map and the
 * byte classes; check() tests the options, reads the header, marks the key and goes through the
 * records. createLine() and writeLines() rely on the columns and the row count that check() leaves
 * behind. As long as the values are parts of the text, check() keeps their offsets for
 * writeLines(), which otherwise parses the text a second time. The text is held as a view, so its
 * owner must keep it until the lines are written.
 */
#include "app/file/Importer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "parser/detail/CommaList.h"
#include "store/detail/WhiteSpace.h"

namespace dbms {
namespace {

std::string_view whiteSpaceName(char c) {
    switch (c) {
        case ' ':
            return "a blank";
        case '\t':
            return "a tab";
        case '\n':
            return "a line end";
        case '\r':
            return "a carriage return";
        default:
            return "white space";
    }
}

// The length of the UTF-8 sequence that begins at text[i], 0 when none does.
std::size_t utf8Sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    // C3 A9 has a lead that sets length 2, and A9 lies within 80 to BF, so the result is 2. For E0
    // 80 80 low is A0, the second byte falls below it, and the result is 0.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        // Bytes 80 to BF only continue a sequence, C0 and C1 would begin overlong forms, and no
        // sequence begins above F4.
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid; the test also keeps the reads
    // below inside the text.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

// The index of the first byte of text that is not UTF-8, npos when all is.
std::size_t firstNonUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Plain ASCII, the common case, a byte at a time.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8Sequence(text, i);
        if (length == 0) return i;
        i += length;
    }
    return std::string::npos;
}

// Counts the bytes that do not have the form 10xxxxxx, which continue a character: "né" is three
// bytes and gives 2. The count is right for valid UTF-8.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return count;
}

bool mapsAny(const WhiteSpaceMap& map, std::string_view value) {
    return !map.empty() && std::ranges::any_of(value, [&](char c) { return map.maps(c); });
}

// How a message names a separator and how --delimiter takes it.
std::string separatorAdvice(const std::string& separator) {
    if (separator == "\\t") return "is it tab-separated? try --delimiter '\\t'";
    return "is it '" + separator + "'-separated? try --delimiter '" + separator + "'";
}

std::string quotedForMessage(std::string_view value) {
    constexpr std::size_t kShown = 40;
    std::string quoted(1, '"');
    quoted.append(value.substr(0, kShown));
    if (value.size() > kShown) quoted += "...";
    quoted += '"';
    return quoted;
}

}  // namespace

// Serves the relation name, the header names and the text of --blank-as. Punctuation is refused as
// a whole word only: "," fails, "a,b" passes.
std::string whyNoName(std::string_view word) {
    if (word.empty()) return "is empty";
    for (char c : word) {
        if (c == '\0') return "holds a NUL byte";
        if (isWhiteSpace(c)) return "holds " + std::string(whiteSpaceName(c));
    }
    if (firstNonUtf8(word) != std::string::npos) return "holds bytes that are not UTF-8";
    for (std::string_view punctuation : {"(", ")", ",", ";", "<-"}) {
        if (word == punctuation) return "is punctuation of the statements";
    }
    return "";
}

// Nothing is refused here; unusable options wait for check(). A --blank-as text goes into the same
// map as the texts of --map, but only --map sets reversible_, which adds the decode test to names
// and values.
Importer::Importer(std::string_view text, std::string relationName, ImportOptions options)
    : text_(text), relationName_(std::move(relationName)), options_(std::move(options)) {
    const bool csv = options_.dialect == CsvReader::Dialect::Csv;
    layout_.quoting = csv;
    layout_.separator = options_.separator.value_or(csv ? ',' : '\t');
    layout_.collapse = options_.collapse;
    layout_.comment = options_.comment;
    layout_.skip = options_.skip;
    map_ = options_.map;
    reversible_ = !map_.empty();
    if (options_.blankAs && !reversible_) map_.set(' ', *options_.blankAs);
    for (unsigned c = 0; c < byteClasses_.size(); ++c) {
        const auto byte = static_cast<char>(c);
        unsigned& classes = byteClasses_[c];
        classes = c >= '0' && c <= '9' ? 0U : kNotDigit;
        // These are the bytes that plainFacts() cannot settle alone. Without the beginsText()
        // part, a value that already holds a text of --map would slip past the decode test in
        // carried().
        if (c >= 0x80 || c == 0 || isWhiteSpace(byte) || (reversible_ && map_.beginsText(byte))) classes |= kNeedsLook;
    }
}

// Counts in the raw bytes of the field. A candidate must beat the count so far, so a tie goes to
// the earlier one in the list. With a comma as separator, the header a;b;c|d counts 2 for the
// semicolon and 1 for the bar, and the result is ";".
std::string Importer::separatorIn(const CsvField& header) const {
    const std::string_view raw = text_.substr(header.rawBegin, header.rawEnd - header.rawBegin);
    std::string best;
    std::size_t most = 0;
    for (char candidate : {'\t', ';', '|', ',', ':'}) {
        if (candidate == layout_.separator) continue;
        const auto count = static_cast<std::size_t>(std::ranges::count(raw, candidate));
        if (count > most) {
            most = count;
            best = candidate == '\t' ? "\\t" : std::string(1, candidate);
        }
    }
    return best;
}

// The result is false so that a caller can record the fault and leave in one return statement.
bool Importer::refuse(std::size_t offset, std::string message) {
    refusal_ = {offset, std::move(message)};
    return false;
}

// Meant for one call on an Importer: columns and rows add to what is there, so a second call would
// build on the first. The options are tested before the reader is made, since it works by the
// layout taken from them.
bool Importer::check() {
    if (std::string why = whyNoName(relationName_); !why.empty()) {
        return refuse(std::string::npos, "the relation name \"" + relationName_ + "\" " + why);
    }
    if (options_.blankAs) {
        const std::string& blankAs = *options_.blankAs;
        if (blankAs.empty() || !whyNoName(blankAs).empty() || blankAs.find('"') != std::string::npos) {
            return refuse(std::string::npos,
                          "--blank-as takes a text without white space or double quotes, "
                          "such as _");
        }
        if (reversible_) {
            return refuse(std::string::npos,
                          "--blank-as and --map are one too many: --map blank=C is --blank-as C "
                          "with the way back");
        }
    }
    if (std::string why = options_.map.whyUnusable(); !why.empty()) return refuse(std::string::npos, "--map: " + why);
    const char separator = layout_.separator;
    if (separator == '\n' || separator == '\r' || (layout_.quoting && separator == '"')) {
        return refuse(std::string::npos,
                      "--delimiter cannot be a line end, a carriage return or, in CSV, a double quote");
    }
    // Offsets are kept in 32 bits, so a text of more than 4294967295 bytes goes without spans.
    spansKept_ = text_.size() <= UINT32_MAX;
    CsvReader reader(text_, layout_);
    std::vector<CsvField> fields;
    if (!readHeader(reader, fields)) return false;
    if (!markKey()) return false;

    std::unordered_map<std::string, std::size_t> keyLines;
    std::string room;
    std::string joined;
    while (reader.next(fields)) {
        // The added fields are placed at the end of the last one read, so that they too have an
        // offset. An empty value is no whole number, so padding also turns the column into
        // VARCHAR.
        if (fields.size() < columns_.size() && options_.pad) {
            if (notes_.padded++ == 0) notes_.firstPaddedLine = reader.recordLine();
            const std::size_t end = fields.back().rawEnd;
            fields.resize(columns_.size(), CsvField{std::string_view(), end, end});
        }
        if (fields.size() != columns_.size()) {
            // The offset is that of the first surplus field or, when fields are missing, the end
            // of the last one there.
            const std::size_t at =
                fields.size() > columns_.size() ? fields[columns_.size()].rawBegin : fields.back().rawEnd;
            std::string message = "this record has " + std::to_string(fields.size()) + " field" +
                                  (fields.size() == 1 ? "" : "s") + " and the header " +
                                  std::to_string(columns_.size());
            if (fields.size() < columns_.size()) message += "; --pad fills a short record with empty values";
            if (!notes_.separatorHint.empty()) message += "; " + separatorAdvice(notes_.separatorHint);
            return refuse(at, message);
        }
        // The values of the key, in field order, each ended by a NUL byte, which no carried value holds.
        joined.clear();
        for (std::size_t k = 0; k < fields.size(); ++k) {
            std::string_view value = fields[k].value;
            ValueFacts facts;
            // carried() runs only where the byte classes leave a doubt, and it may point value at
            // room, the encoded form. The key below is thus compared as it will be written: with
            // --blank-as _ the values "a b" and "a_b" are the same key.
            if (!plainFacts(value, facts) && !carried(fields[k], value, room, k, facts)) return false;
            Column& column = columns_[k];
            // One value that is no whole number settles the column for good. The width is tracked
            // for INTEGER columns too, since a later row may still turn them into VARCHAR.
            if (!facts.wholeNumber) column.integer = false;
            if (facts.characters > column.longest) column.longest = facts.characters;
            if (column.key) {
                // Without the end mark the pairs "ab", "c" and "a", "bc" would join to the same
                // text and pass for a repeated key.
                joined.append(value);
                joined += '\0';
            }
        }
        if (!keyColumns_.empty()) {
            // emplace leaves an existing entry alone, so at->second is the line of the first
            // record with this key.
            auto [at, inserted] = keyLines.emplace(joined, reader.recordLine());
            if (!inserted) {
                return refuse(fields[keyColumns_.front()].rawBegin,
                              "the key repeats the values of the record on line " + std::to_string(at->second));
            }
        }
        // The spans describe the values as they stand in the text, before any replacement;
        // writeLines() encodes them again.
        if (spansKept_) keepSpans(fields, reader.valuesTakenOut());
        ++rows_;
        if (progress_ != nullptr && rows_ % kRowsPerNote == 0 && !fields.empty()) {
            progress_->note(fields.back().rawEnd, rows_);
        }
    }
    // next() gives false at the end of the text and on malformed input alike, so failed() has to
    // tell the two apart before the rows count as complete.
    if (reader.failed()) return refuse(reader.errorOffset(), reader.error());
    if (rows_ == 0) {
        return refuse(std::string::npos, options_.header.empty()
                                             ? "the header is the only record: there are no values to import"
                                             : "the file holds no record: there are no values to import");
    }
    notes_.blankLines = reader.blankLinesWithin();
    notes_.firstBlankLine = reader.firstBlankLine();
    if (reader.recordUnended()) notes_.unendedLine = reader.recordLine();
    return true;
}

// Names from the options take the place of a header record: none is read, so the first record
// counts as values. Their npos offsets keep a refusal from pointing into the text.
bool Importer::readHeader(CsvReader& reader, std::vector<CsvField>& fields) {
    if (!options_.header.empty()) {
        fields.clear();
        for (const std::string& name : options_.header) fields.push_back({name, std::string::npos, std::string::npos});
    } else if (!reader.next(fields)) {
        if (reader.failed()) return refuse(reader.errorOffset(), reader.error());
        return refuse(std::string::npos, "the file is empty: its first record must name the attributes");
    } else if (fields.size() == 1) {
        notes_.separatorHint = separatorIn(fields.front());
    }
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::string name = mapsAny(map_, fields[k].value) ? map_.encode(fields[k].value) : std::string(fields[k].value);
        std::string why = whyNoName(name);
        // A map with a way back must lead to the same name. With a blank mapped to _, the header
        // a_b needs no replacement but decodes to "a b", so it is refused.
        if (why.empty() && reversible_ && map_.decode(name) != fields[k].value) {
            why =
                "holds a text of --map, which show --map would not give back; choose texts that no name or value holds";
        }
        if (!why.empty()) {
            std::string message = "the header name " + quotedForMessage(name) + " of field " + std::to_string(k + 1);
            message += " " + why;
            if (name.find(' ') != std::string::npos) message += "; --blank-as C replaces each blank with C";
            if (!notes_.separatorHint.empty()) message += "; " + separatorAdvice(notes_.separatorHint);
            return refuse(fields[k].rawBegin, message);
        }
        // Names are compared as encoded, since that is how CREATE TABLE lists them; two headers
        // that differ in the text may clash here.
        auto [at, inserted] = seen.emplace(name, k);
        if (!inserted) {
            return refuse(fields[k].rawBegin, "the header names two attributes " + quotedForMessage(name) +
                                                  " (fields " + std::to_string(at->second + 1) + " and " +
                                                  std::to_string(k + 1) + ")");
        }
        // A column starts as INTEGER of width 0; the records can only turn it into VARCHAR or
        // widen it.
        columns_.push_back({name, true, 0, false});
    }
    return true;
}

bool Importer::markKey() {
    for (std::string name : options_.key) {
        // The key is spelled as in the header, so it needs the same encoding before it can match a
        // column name.
        if (mapsAny(map_, name)) name = map_.encode(name);
        std::size_t k = 0;
        while (k < columns_.size() && columns_[k].name != name) ++k;
        if (k == columns_.size()) {
            std::vector<std::string> names;
            for (const Column& column : columns_) names.push_back(column.name);
            return refuse(std::string::npos, "--key names " + quotedForMessage(name) +
                                                 ", which is no attribute of the header (" + commaList(names) + ")");
        }
        // A name given twice enters the list once. The list keeps the order of the options, and
        // createLine() writes PRIMARY KEY in that order.
        if (!columns_[k].key) keyColumns_.push_back(k);
        columns_[k].key = true;
    }
    return true;
}

// On success value is what the statement will carry: the field as it is or, after a replacement, a
// view of room that lasts until the caller uses room again. White space and NUL bytes are refused
// first, then bad UTF-8, then a text that the map could not lead back.
bool Importer::carried(const CsvField& field, std::string_view& value, std::string& room, std::size_t column,
                       ValueFacts& facts) {
    value = field.value;
    // One pass over the bytes for all that matters of a value: what cannot be
    // carried, whether it is a whole number, how many characters it has.
    bool whole = !value.empty();
    bool nonAscii = false;
    bool holdsText = false;
    std::size_t blanks = 0;
    std::size_t chars = 0;
    std::size_t bad = std::string_view::npos;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (reversible_ && map_.beginsText(static_cast<char>(c))) holdsText = true;
        if (c >= 0x80) {
            nonAscii = true;
            whole = false;
            chars += (c & 0xC0U) != 0x80U ? 1 : 0;
            continue;
        }
        ++chars;
        if (c >= '0' && c <= '9') continue;
        // A minus passes only in front of further bytes: -5 is whole, "-" and "5-" are not. A
        // blank clears the flag even when it is mapped, so "1 2" stays text although --blank-as 0
        // makes it 102.
        if (!(i == 0 && c == '-' && value.size() > 1)) whole = false;
        // This must come before the white space test, or a mapped blank would be refused instead
        // of replaced.
        if (map_.maps(static_cast<char>(c))) {
            ++blanks;
            continue;
        }
        if (c == '\0' || isWhiteSpace(static_cast<char>(c))) {
            bad = i;
            break;
        }
    }
    auto what = [&] { return "field " + std::to_string(column + 1) + " (" + columns_[column].name + ")"; };
    // Where byte i of the value lies in the text: the value is a part of it,
    // or was taken out of a quoted field whose doubled quotes it counts once.
    auto offsetOf = [&](std::size_t i) {
        if (value.data() >= text_.data() && value.data() <= text_.data() + text_.size()) {
            return static_cast<std::size_t>(value.data() - text_.data()) + i;
        }
        // The 1 steps over the opening quote. For the raw field "a""b c" the value is a"b c with
        // its blank at 3; the bytes before it count 1, 2 and 1, so the place is rawBegin + 5.
        std::size_t at = field.rawBegin + 1;
        for (std::size_t k = 0; k < i; ++k) at += value[k] == '"' ? 2 : 1;
        return at;
    };
    if (bad != std::string_view::npos) {
        const char c = value[bad];
        if (c == '\0') return refuse(offsetOf(bad), what() + ": the value holds a NUL byte");
        std::string hint = c == ' ' ? "; --blank-as C replaces each blank with C" : "";
        if (const std::string_view name = WhiteSpaceMap::nameOf(c); c != ' ' && !name.empty()) {
            hint += "; --map " + std::string(name) + "=TEXT writes each as TEXT, and show --map gives it back";
        }
        return refuse(offsetOf(bad), what() + ": the value " + quotedForMessage(value) + " holds " +
                                         std::string(whiteSpaceName(c)) + ", which ends a value in a statement" + hint);
    }
    if (nonAscii) {
        if (const std::size_t at = firstNonUtf8(value); at != std::string::npos) {
            return refuse(offsetOf(at), what() +
                                            ": the value holds bytes that are not UTF-8; --encoding E converts "
                                            "a file in another encoding (such as latin1) to UTF-8");
        }
    }
    // holdsText asks for the round trip even when no byte is replaced, since decode() would take
    // the text for a replacement. offsetOf() is called before value moves to room, while it still
    // describes the field.
    if (blanks > 0 || holdsText) {
        room = map_.encode(value);
        if (reversible_ && map_.decode(room) != value) {
            return refuse(offsetOf(0), what() + ": the value " + quotedForMessage(value) +
                                           " holds a text of --map, which show --map would not give back; "
                                           "choose texts that no value holds");
        }
        // A replacement can change the length: with --blank-as __ the value "a b" becomes a__b,
        // and VARCHAR needs room for 4 characters, not 3.
        chars = characters(room);
        value = room;
    }
    facts.wholeNumber = whole;
    facts.characters = chars;
    return true;
}

void Importer::keepSpans(const std::vector<CsvField>& fields, bool takenOut) {
    if (takenOut) {
        // A value is not a part of the text: the lines read the text again.
        spansKept_ = false;
        // One such value gives up the spans of all records, because writeLines() takes the rows
        // either all from the spans or all from the text.
        spans_.reset();
        spansUsed_ = spansRoom_ = 0;
        return;
    }
    const std::size_t needed = spansUsed_ + 2 * fields.size();
    if (needed > spansRoom_) {
        // Room for as many records as the text would hold if all were as long
        // as this one (the first, as a rule), then by half again; without the
        // zeros a vector would write first.
        const std::size_t recordBytes = fields.back().rawEnd - fields.front().rawBegin + 1;
        // At most a quarter entry a byte of text, as much memory as the text.
        const std::size_t estimate =
            spansUsed_ == 0 ? std::min(text_.size() / recordBytes * 2 * fields.size() * 9 / 8, text_.size() / 4) : 0;
        // For a text of 1000000 bytes whose first record has 3 fields and takes 20 bytes, the
        // estimate is 50000 * 2 * 3 * 9 / 8 = 337500, cut to 250000 entries, which are 1000000
        // bytes. Later growth asks for half as much again as is needed, plus 1024.
        const std::size_t room = std::max(estimate, needed + needed / 2 + 1024);
        auto grown = std::make_unique_for_overwrite<std::uint32_t[]>(room);
        if (spansUsed_ > 0) std::memcpy(grown.get(), spans_.get(), spansUsed_ * sizeof(std::uint32_t));
        spans_ = std::move(grown);
        spansRoom_ = room;
    }
    // Taken after the growth above, which moves the entries to a new place.
    std::uint32_t* span = spans_.get() + spansUsed_;
    spansUsed_ = needed;
    for (const CsvField& field : fields) {
        // A value of no bytes (padding) may have no place in the text.
        *span++ = field.value.empty() ? 0 : static_cast<std::uint32_t>(field.value.data() - text_.data());
        *span++ = static_cast<std::uint32_t>(field.value.size());
    }
}

// Writes a blank between all tokens, as in: CREATE TABLE r ( id INTEGER , name VARCHAR(5) )
// PRIMARY KEY ( id ) ; A column whose values are all empty has longest 0 and becomes VARCHAR(1).
std::string Importer::createLine() const {
    std::string line = "CREATE TABLE " + relationName_ + " (";
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        line += k == 0 ? " " : " , ";
        line += columns_[k].name;
        line += columns_[k].integer
                    ? " INTEGER"
                    : " VARCHAR(" + std::to_string(columns_[k].longest == 0 ? 1 : columns_[k].longest) + ")";
    }
    line += " )";
    if (!keyColumns_.empty()) {
        line += " PRIMARY KEY (";
        for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
            line += i == 0 ? " " : " , ";
            line += columns_[keyColumns_[i]].name;
        }
        line += " )";
    }
    line += " ;";
    return line;
}

// Needs a check() that passed, for the types, the row count and the spans come from it, and values
// are not tested again. The view given to emit points into a block that is used again, so emit
// must be done with the bytes when it returns.
void Importer::writeLines(const std::function<void(std::string_view)>& emit) const {
    emit(createLine());
    CsvReader reader(text_, layout_);
    std::vector<CsvField> fields;
    // A second parse meets the header record first, which must not come out as a row; with names
    // from the options there is none to skip.
    if (!spansKept_ && options_.header.empty()) reader.next(fields);
    // The values of the next record: from the spans check() kept, else read again.
    const std::size_t width = columns_.size();
    std::vector<std::string_view> values(width);
    std::size_t row = 0;
    std::size_t written = 0;
    auto nextRecord = [&] {
        if (spansKept_) {
            if (row == rows_) return false;
            const std::uint32_t* span = spans_.get() + row * width * 2;
            // Record row begins at entry row * width * 2, so with 3 columns row 2 begins at 12.
            // This holds because check() keeps spans only for records brought to the header's
            // width.
            for (std::size_t k = 0; k < width; ++k) values[k] = text_.substr(span[2 * k], span[2 * k + 1]);
            ++row;
            return true;
        }
        if (!reader.next(fields)) return false;
        // The padding in check() was done on its own fields, so a short record is filled up again
        // here.
        for (std::size_t k = 0; k < width; ++k) values[k] = k < fields.size() ? fields[k].value : std::string_view();
        return true;
    };
    const std::string head = "INSERT INTO " + relationName_ + " VALUES FROM ( ";
    // Lines go out in blocks of about kBlock bytes, each line ended but the
    // last; a line is written into the block whole, its room made sure of first.
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    // Short values are copied as 16 bytes at once where the text has them;
    // the block keeps that much room beyond its lines.
    constexpr std::size_t kShort = 16;
    std::vector<char> block(kBlock + kShort);
    std::size_t used = 0;
    std::string room;
    const char* const textEnd = text_.data() + text_.size();
    auto put = [&](std::string_view text) {
        if (!text.empty()) std::memcpy(block.data() + used, text.data(), text.size());
        used += text.size();
    };
    // A value that lies in the text (the spans were kept, and it is not mapped).
    auto putValue = [&](std::string_view value, bool inText) {
        // The copy writes 16 bytes whatever the size, but used moves on by the real size and the
        // next piece overwrites the rest. The second test keeps the copy from reading past the end
        // of the text.
        if (inText && !value.empty() && value.size() <= kShort &&
            static_cast<std::size_t>(textEnd - value.data()) >= kShort) {
            std::memcpy(block.data() + used, value.data(), kShort);
            used += value.size();
        } else {
            put(value);
        }
    };
    while (nextRecord()) {
        // The line's length at most: quotes and " , " about each value, and the mapped texts.
        std::size_t longest = head.size() + 6 + 5 * width;
        for (std::string_view value : values)
            longest += mapsAny(map_, value) ? map_.encode(value).size() : value.size();
        // Lines already in the block go out before this one, less their last line end. The block
        // grows only after that, for a line too long even for an empty one.
        if (used + longest + kShort > block.size()) {
            if (used > 0) emit(std::string_view(block.data(), used - 1));
            used = 0;
            if (longest + kShort > block.size()) block.resize(longest + kShort);
        }
        put(head);
        for (std::size_t k = 0; k < width; ++k) {
            if (k > 0) {
                std::memcpy(block.data() + used, " , ", 3);
                used += 3;
            }
            std::string_view value = values[k];
            bool inText = spansKept_;
            if (mapsAny(map_, value)) {
                room = map_.encode(value);
                value = room;
                // room lies outside the text, so the distance to textEnd means nothing for it and
                // the 16-byte copy must stay off.
                inText = false;
            }
            // A whole number goes out bare and all else in quotes: INSERT INTO r VALUES FROM ( 7 ,
            // "Ann" ) ;
            if (columns_[k].integer) {
                putValue(value, inText);
            } else {
                block[used++] = '"';
                putValue(value, inText);
                block[used++] = '"';
            }
        }
        put(" ) ;\n");
        // Rows stand in for bytes here, as the spans give no reading position: 1024 rows of 4096
        // are noted as a quarter of the input's size.
        if (progress_ != nullptr && ++written % kRowsPerNote == 0) progress_->noteShare(written, rows_);
    }
    // The loop emits a block only when the next line does not fit, so the last lines are still
    // waiting here.
    if (used > 0) emit(std::string_view(block.data(), used - 1));
}

}  // namespace dbms
