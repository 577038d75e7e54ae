// The plain form of INSERT, read without a token list: whole-word compares
// for the fixed words, and the end of each token found sixteen bytes at a
// time. Every difference from the plain form sends the line to the general
// path before anything is written, so the two cannot disagree on what a line
// does: this path only ever takes lines whose tokens it reads exactly as the
// tokenizer would.
#include "parser/detail/InsertFastPath.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parser/detail/QuotedValue.h"
#include "store/detail/LinePadding.h"
#include "store/detail/TextBlock.h"
#include "store/io/ByteScan.h"
#include "store/io/Bytes.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Each value is copied in one block of TextBlock::kShort bytes from its start.
static_assert(TextBlock::kShort <= kLinePadding, "a value's copy must lie within the line's padding");

constexpr std::string_view kHead = "INSERT INTO ";
constexpr std::string_view kValuesFrom = "VALUES FROM ( ";

// Where the token at p may end: at the first byte at or after p that is at
// most a blank (white space or another control byte), or at or past end
// when there is none before it. A token of the plain form ends at a blank,
// so one found to end at any other such byte sends the line to the general
// path. Reads up to 16 bytes past end.
[[gnu::always_inline]] inline const char* tokenEnd(const char* p, const char* end) {
    for (;;) {
        const std::size_t space = byte_scan::Scan::firstAtMostBlank16(p);
        if (space != 16) return p + space;
        p += 16;
        if (p >= end) return end;
    }
}

// Takes the token at p, which must be followed by one blank and then more of
// the line, into token, and moves p past the blank.
bool takeToken(const char*& p, const char* end, std::string_view& token) {
    const char* e = tokenEnd(p, end);
    if (e == p || e >= end || *e != ' ') return false;
    token = std::string_view(p, static_cast<std::size_t>(e - p));
    p = e + 1;
    return true;
}

// The two bytes at p, read at once; both may be read past the line's end.
uint16_t twoBytes(const char* p) {
    uint16_t bytes;
    std::memcpy(&bytes, p, 2);
    return bytes;
}
constexpr uint16_t pairOf(char first, char second) {
    const uint16_t low = static_cast<unsigned char>(first);
    const uint16_t high = static_cast<unsigned char>(second);
    return std::endian::native == std::endian::little ? static_cast<uint16_t>(low | (high << 8))
                                                      : static_cast<uint16_t>((low << 8) | high);
}
constexpr uint16_t kCommaBlank = pairOf(',', ' ');
constexpr uint16_t kCloseBlank = pairOf(')', ' ');

// Reads the head of line, "INSERT INTO name VALUES FROM ( ", into name;
// false when line does not start so.
bool readHead(std::string_view line, std::string_view& name) {
    if (line.size() < kHead.size() || !sameText(line.substr(0, kHead.size()), kHead)) return false;
    const char* p = line.data() + kHead.size();
    const char* const end = line.data() + line.size();
    if (!takeToken(p, end, name)) return false;
    return static_cast<std::size_t>(end - p) >= kValuesFrom.size() &&
           sameText(std::string_view(p, kValuesFrom.size()), kValuesFrom);
}

// The size of the head of line, and its name, when it is the kept one or
// else read; 0 when line does not start with a head.
[[gnu::always_inline]] inline std::size_t headOf(std::string_view line, PlainInsertHead& head, std::string_view& name) {
    constexpr std::size_t kAroundName = kHead.size() + 1 + kValuesFrom.size();
    std::size_t size = head.sizeIn(line);
    if (size != 0) [[likely]] {
        name = std::string_view(line.data() + kHead.size(), size - kAroundName);
        return size;
    }
    if (!readHead(line, name)) return 0;
    size = name.size() + kAroundName;
    head.keep(line.substr(0, size));
    return size;
}

}  // namespace

bool insertPlainForm(std::string_view line, DBEngine& engine) {
    PlainInsertHead none;
    return insertPlainForm(line, engine, none);
}

bool insertPlainForm(std::string_view line, DBEngine& engine, PlainInsertHead& head) {
    std::string_view name;
    const std::size_t headSize = headOf(line, head, name);
    if (headSize == 0) return false;
    const char* p = line.data() + headSize;
    const char* const end = line.data() + line.size();
    Relation* relation = engine.findSoleTable(name, head.relation());
    if (relation == nullptr) return false;

    // The values go into the columns as they are read; a line that turns out
    // not to be in the plain form has them taken back.
    const bool appended = relation->appendReadableTuple(
        [&](const Attribute& attribute, std::string_view& value) {
            std::string_view token;
            if (!takeToken(p, end, token)) return false;
            // A value of the wrong kind is a rejection, which the general path writes.
            const bool quoted = token.front() == '"';
            if (attribute.isInteger() == quoted) return false;
            value = quoted ? unquoted(token) : token;
            // The comma is a token of its own when a blank follows it.
            if (twoBytes(p) == kCommaBlank && end - p >= 2) p += 2;
            return true;
        },
        [&] { return end - p == 3 && twoBytes(p) == kCloseBlank && p[2] == ';'; });
    if (!appended) return false;
    writeOut(kInsertEcho);
    return true;
}

}  // namespace dbms
