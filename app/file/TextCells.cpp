/*
 * Helpers for showing values as text cells, which replace control bytes by visible escapes and
 * count characters instead of bytes.
 */
#include "app/file/TextCells.h"

namespace dbms {
namespace {

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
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

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so C3 A9 counts once.
    for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return width;
}

}  // namespace dbms
