/*
 * Escapes in one pass over the bytes: a line feed, 0x0a, comes out as the four characters \x0a.
 */
#include "store/io/PrintableName.h"

namespace dbms {

std::string printableName(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (char c : name) {
        // Unsigned, because a negative char would pass the test below 0x20 and index kHex out of
        // range.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace dbms
