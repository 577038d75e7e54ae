/*
 * Measures and cleans text for display on a terminal, and decodes UTF-8 for that and for checks.
 * decodeUtf8() is the base: isUtf8() fails on the first sequence it rejects, while the width
 * functions go through columnsAt(), which counts such a byte as one column and moves on. Widths
 * come from wcwidth under a UTF-8 locale that is made once and shared.
 */
#include "app/file/TextCells.h"

#include <clocale>
#include <cwchar>

namespace dbms {
namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool isAscii(char c) { return (static_cast<unsigned char>(c) & 0x80U) == 0; }

// wcwidth reads the widths of the thread's character type locale; the
// program's own stays "C", so a UTF-8 one is taken for the call alone.
class Utf8Widths {
public:
    Utf8Widths() {
        // Systems differ in which of these locales they have, so the first that loads is taken.
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_ = ::newlocale(LC_CTYPE_MASK, name, nullptr);
            if (locale_ != nullptr) break;
        }
    }
    ~Utf8Widths() {
        if (locale_ != nullptr) ::freelocale(locale_);
    }
    Utf8Widths(const Utf8Widths&) = delete;
    Utf8Widths& operator=(const Utf8Widths&) = delete;

    // The columns of codePoint; without a UTF-8 locale, one.
    int columns(char32_t codePoint) const {
        if (locale_ == nullptr) return 1;
        // uselocale changes the calling thread alone, so other threads keep their locale. The
        // previous one must be put back, or later calls in this thread would run under UTF-8
        // rules.
        const locale_t previous = ::uselocale(locale_);
        const int width = ::wcwidth(static_cast<wchar_t>(codePoint));
        ::uselocale(previous);
        return width < 0 ? 1 : width;
    }

private:
    locale_t locale_ = nullptr;
};

// The locale is made on first use, and the language makes that initialization happen once even
// when threads race to it.
const Utf8Widths& utf8Widths() {
    static const Utf8Widths widths;
    return widths;
}

// The columns of the character at text[at] and its length in bytes.
std::size_t columnsAt(std::string_view text, std::size_t at, std::size_t& length) {
    if (isAscii(text[at])) {
        length = 1;
        return 1;
    }
    const DecodedCharacter decoded = decodeUtf8(text, at);
    // A length of 0 would leave the callers' loops standing still, so a malformed byte is passed
    // as one.
    if (decoded.length == 0) {
        length = 1;
        return 1;
    }
    length = decoded.length;
    return static_cast<std::size_t>(utf8Widths().columns(decoded.codePoint));
}

}  // namespace

bool hasControlBytes(std::string_view value) {
    for (char c : value) {
        if (isControl(c)) return true;
    }
    return false;
}

std::string printable(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(value.size());
    for (char c : value) {
        if (isControl(c)) {
            const auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += kHex[byte >> 4U];
            shown += kHex[byte & 0xFU];
        } else {
            shown += c;
        }
    }
    return shown;
}

// The caller must keep at below text.size(), as the first byte is read unchecked.
DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The smallest code point that needs this many bytes. The bytes C0 80 decode to 0, below 0x80,
    // and are refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        codePoint = lead & 0x1FU;
        least = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        codePoint = lead & 0x0FU;
        least = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        codePoint = lead & 0x07U;
        least = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (text.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0U) != 0x80U) return {};
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        codePoint = (codePoint << 6U) | (next & 0x3FU);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < least || surrogate || codePoint > 0x10FFFF) return {};
    return {codePoint, length};
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (isAscii(text[i])) {
            ++i;
            continue;
        }
        const std::size_t length = decodeUtf8(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t displayWidth(std::string_view text) {
    // ASCII, the common case, takes a column a byte.
    std::size_t i = 0;
    while (i < text.size() && isAscii(text[i])) ++i;
    std::size_t width = i;
    std::size_t length = 0;
    for (; i < text.size(); i += length) width += columnsAt(text, i, length);
    return width;
}

// With 3 columns, an a and two wide characters of three bytes each, the result is 4 bytes and
// width 3, since the second wide one would need 5 columns.
std::size_t prefixWithin(std::string_view text, std::size_t columns, std::size_t& width) {
    width = 0;
    std::size_t i = 0;
    std::size_t length = 0;
    while (i < text.size()) {
        const std::size_t next = columnsAt(text, i, length);
        if (width + next > columns) break;
        width += next;
        i += length;
    }
    // A combining mark that follows stays with its character.
    while (i < text.size() && columnsAt(text, i, length) == 0) i += length;
    return i;
}

}  // namespace dbms
