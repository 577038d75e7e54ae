/*
 * Splits a text held in memory into fields, one record for each call of next. The constructor
 * places at_ past a byte-order mark and the skipped lines; next passes empty and comment lines,
 * and readRecord walks the fields, handing one that opens with a quote to readQuoted. They move
 * at_ and line_ on, so a call resumes where the last one ended. Values are views into the text,
 * except those with doubled quotes, which are rebuilt in unquoted_, so the text must outlive the
 * reader's use. A failure moves at_ to the end, and no record follows it.
 */
#include "app/file/CsvReader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dbms {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

constexpr uint64_t kLows = ~kHighs;

// The bytes of word equal to c, each as its high bit, every one exact (no
// borrow runs from one byte into the next).
uint64_t bytesEqual(uint64_t word, unsigned char c) {
    // A byte equal to c becomes zero. Adding 0x7F to the low seven bits sets the high bit unless
    // they are all zero, and gives 0xFE at most, so nothing carries. Seeking a comma (0x2C), a
    // comma gives 0x00, then 0x7F, and the inverse leaves 0x80; 0x2D gives 0x01, then 0x80, and
    // leaves 0x00.
    const uint64_t x = word ^ (kOnes * c);
    return ~(((x & kLows) + kLows) | x | kLows);
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

CsvLayout layoutOf(CsvReader::Dialect dialect) {
    CsvLayout layout;
    if (dialect == CsvReader::Dialect::Tsv) {
        layout.separator = '\t';
        layout.quoting = false;
    }
    return layout;
}

}  // namespace

TextPosition positionOf(std::string_view text, std::size_t offset) {
    TextPosition position;
    if (offset > text.size()) offset = text.size();
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else if (!continuationByte(text[i])) {
            ++position.column;
        }
    }
    return position;
}

CsvReader::CsvReader(std::string_view text, Dialect dialect) : CsvReader(text, layoutOf(dialect)) {}

CsvReader::CsvReader(std::string_view text, CsvLayout layout)
    : text_(text),
      separator_(layout.separator),
      quoting_(layout.quoting),
      collapse_(layout.collapse),
      comment_(std::move(layout.comment)) {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    // A carriage return is not made a stop here: it ends no record on its own, and readRecord
    // takes it off just before a line feed.
    stops_.fill(false);
    stops_[static_cast<unsigned char>(separator_)] = true;
    stops_['\n'] = true;
    if (quoting_) stops_['"'] = true;
    // skipLine advances line_, so records are numbered by their line in the whole text, skipped
    // lines included.
    for (std::size_t i = 0; i < layout.skip && at_ < text_.size(); ++i) skipLine();
}

void CsvReader::skipLine() {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
        at_ = text_.size();
        return;
    }
    at_ = end + 1;
    ++line_;
}

void CsvReader::skipToRecord() {
    const std::size_t size = text_.size();
    while (at_ < size) {
        // i looks ahead while at_ stays at the start of the line. A line of nothing but collapsed
        // separators thus counts as empty, and a comment is matched at the line's first byte, not
        // after leading separators.
        std::size_t i = at_;
        if (collapse_) {
            while (i < size && text_[i] == separator_) ++i;
        }
        if (i + 1 < size && text_[i] == '\r' && text_[i + 1] == '\n') ++i;
        if (i == size || text_[i] == '\n') {
            if (blankPending_ == 0) firstPending_ = line_;
            ++blankPending_;
            skipLine();
            continue;
        }
        if (!comment_.empty() && text_.substr(at_).starts_with(comment_)) {
            skipLine();
            continue;
        }
        at_ = i;
        break;
    }
    // Empty lines followed by a record lie within the records; those at the end do not count.
    if (at_ < size && blankPending_ > 0) {
        if (blankWithin_ == 0) firstBlank_ = firstPending_;
        blankWithin_ += blankPending_;
        blankPending_ = 0;
    }
}

// After the separator before at_: whether the record ends there. A separator
// at the very end leaves one empty field after it, unless runs collapse.
bool CsvReader::afterSeparator(std::vector<CsvField>& fields) {
    const std::size_t size = text_.size();
    if (collapse_) return collapsedRunEnds();
    if (at_ != size) return false;
    // The empty view points at the end of the text, not at null, because next takes a null pointer
    // as the mark of a value held in unquoted_.
    add(fields, {text_.substr(size, 0), size, size});
    unended_ = true;
    return true;
}

bool CsvReader::collapsedRunEnds() {
    const std::size_t size = text_.size();
    while (at_ < size && text_[at_] == separator_) ++at_;
    if (at_ == size) {
        unended_ = true;
        return true;
    }
    std::size_t i = at_;
    if (i + 1 < size && text_[i] == '\r' && text_[i + 1] == '\n') ++i;
    // at_ is below size here, so the read is in bounds. A carriage return with no line feed after
    // it belongs to the next field.
    if (text_[i] != '\n') return false;
    at_ = i + 1;
    ++line_;
    return true;
}

void CsvReader::addBeyond(std::vector<CsvField>& fields, const CsvField& field) { fields.push_back(field); }

bool CsvReader::fail(std::size_t offset, std::string message) {
    error_ = std::move(message);
    errorOffset_ = offset;
    // With at_ at the end, no later call can resume inside the malformed record.
    at_ = text_.size();
    return false;
}

bool CsvReader::next(std::vector<CsvField>& fields) {
    if (!unquotedAt_.empty()) {
        unquoted_.clear();
        unquotedAt_.clear();
    }
    const std::size_t size = text_.size();
    bool record = at_ < size && !failed();
    if (record && (blankPending_ > 0 || collapse_ || !comment_.empty() || text_[at_] == '\n' || text_[at_] == '\r')) {
        skipToRecord();
        record = at_ < size;
    }
    // The fields are written over those of the record before, which keeps their room.
    count_ = 0;
    if (record) {
        recordLine_ = line_;
        unended_ = false;
        record = readRecord(fields);
    }
    // A shorter record leaves fields of the one before it past count_, and an error leaves half a
    // record; both go here. Three fields after a record of five drop two.
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(record ? count_ : 0), fields.end());
    if (!record) return false;
    // The values taken out of the text are placed now that their room no longer moves.
    for (std::size_t i = 0, k = 0; k < unquotedAt_.size() && i < fields.size(); ++i) {
        // A null pointer marks a field that readQuoted rebuilt. The marks stand in the order of
        // unquotedAt_, so each takes the text from its own offset to the next one, or to the end
        // of unquoted_.
        if (fields[i].value.data() == nullptr && k < unquotedAt_.size()) {
            const std::size_t begin = unquotedAt_[k];
            const std::size_t end = k + 1 < unquotedAt_.size() ? unquotedAt_[k + 1] : unquoted_.size();
            fields[i].value = std::string_view(unquoted_).substr(begin, end - begin);
            ++k;
        }
    }
    return true;
}

// Reads the fields of the record at at_, the plain ones here, and leaves at_
// after it. The bytes that end a field are found eight at a time; those of
// one word serve the fields that follow within it.
bool CsvReader::readRecord(std::vector<CsvField>& fields) {
    const std::size_t size = text_.size();
    const char* const data = text_.data();
    const auto separator = static_cast<unsigned char>(separator_);
    const bool quoting = quoting_;
    std::size_t at = at_;
    // The stops not yet used of the word at base, each as the high bit of its
    // byte; the bytes before known hold no other stop.
    uint64_t stops = 0;
    std::size_t base = 0;
    std::size_t known = 0;
    while (true) {
        if (quoting && data[at] == '"') {
            at_ = at;
            bool recordEnds = false;
            if (!readQuoted(fields, recordEnds)) return false;
            if (recordEnds) return true;
            at = at_;
            // readQuoted moves past bytes whose bits may still be in stops, such as a comma inside
            // the quotes. Used again, they would give a stop that lies before at.
            stops = 0;
            known = 0;
            continue;
        }
        std::size_t i = 0;
        if (stops != 0) {
            // In a little-endian word the lowest bit set is the nearest stop: bit 23 means byte 23
            // / 8 = 2. Clearing it leaves the following stop for the next field.
            i = base + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
            stops &= stops - 1;
        } else {
            // The bytes from at up to known have been searched already. If the word at 0 had its
            // last stop at byte 5, at is 6 and the scan goes on at 8.
            i = known > at ? known : at;
            known = 0;
            if constexpr (std::endian::native == std::endian::little) {
                while (i + 8 <= size) {
                    uint64_t word = 0;
                    std::memcpy(&word, data + i, sizeof word);
                    uint64_t found = bytesEqual(word, separator) | bytesEqual(word, '\n');
                    if (quoting) found |= bytesEqual(word, '"');
                    if (found != 0) {
                        base = i;
                        known = i + 8;
                        i += static_cast<std::size_t>(std::countr_zero(found)) / 8;
                        stops = found & (found - 1);
                        break;
                    }
                    i += 8;
                }
            }
            // known is still zero when no whole word held a stop. What is left, fewer than eight
            // bytes, is then tried byte by byte; on a big-endian machine the whole field is.
            if (known == 0) {
                while (i < size && !stops_[static_cast<unsigned char>(data[i])]) ++i;
            }
        }
        if (i < size && data[i] == '"') {
            return fail(i,
                        "a double quote inside a field that does not begin with one (a field with quotes is "
                        "written in double quotes, each quote doubled)");
        }
        std::size_t end = i;
        // CRLF ends a record as LF does.
        if (i < size && data[i] == '\n' && end > at && data[end - 1] == '\r') --end;
        add(fields, {std::string_view(data + at, end - at), at, end});
        if (i >= size) {
            unended_ = true;
            at_ = size;
            return true;
        }
        if (data[i] == '\n') {
            ++line_;
            at_ = i + 1;
            return true;
        }
        at = i + 1;
        // Otherwise the bits left in stops still serve the next field. Passing a run can carry at_
        // beyond them, so they are dropped afterwards.
        if (collapse_ || at == size) {
            at_ = at;
            if (afterSeparator(fields)) return true;
            at = at_;
            stops = 0;
            known = 0;
        }
    }
}

// Reads the quoted field that begins at at_, and what ends it.
bool CsvReader::readQuoted(std::vector<CsvField>& fields, bool& recordEnds) {
    const std::size_t open = at_;
    const std::size_t size = text_.size();
    std::size_t i = open + 1;
    bool doubled = false;
    std::size_t lines = 0;
    while (true) {
        const void* found = std::memchr(text_.data() + i, '"', size - i);
        if (found == nullptr) {
            return fail(open, "the double quote that opens this field is never closed");
        }
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        // Line ends inside the quotes end no record, but line_ must count them or later records
        // would report too low a line.
        for (std::size_t k = i; k < quote; ++k) lines += text_[k] == '\n' ? 1 : 0;
        if (quote + 1 < size && text_[quote + 1] == '"') {
            doubled = true;
            i = quote + 2;
            continue;
        }
        i = quote;
        break;
    }
    const std::size_t close = i;
    std::string_view inside = text_.substr(open + 1, close - open - 1);
    CsvField field{inside, open, close + 1};
    // For "a""b" at offset 0, the quotes at 2 and 3 are a pair and the one at 5 closes, so rawEnd
    // is 6 and the value becomes a"b. Each quote left inside is the first of a pair, so the copy
    // steps over the second.
    if (doubled) {
        unquotedAt_.push_back(unquoted_.size());
        for (std::size_t k = 0; k < inside.size(); ++k) {
            unquoted_ += inside[k];
            if (inside[k] == '"') ++k;
        }
        field.value = std::string_view();
    }
    add(fields, field);
    line_ += lines;
    std::size_t after = close + 1;
    if (after >= size) {
        recordEnds = true;
        unended_ = true;
        at_ = size;
        return true;
    }
    const char c = text_[after];
    if (c == separator_) {
        at_ = after + 1;
        recordEnds = afterSeparator(fields);
        return true;
    }
    if (c == '\r' && after + 1 < size && text_[after + 1] == '\n') ++after;
    if (text_[after] == '\n') {
        recordEnds = true;
        ++line_;
        at_ = after + 1;
        return true;
    }
    return fail(close + 1,
                "text after the double quote that closes the field (a quote inside a quoted field is "
                "doubled)");
}

}  // namespace dbms
