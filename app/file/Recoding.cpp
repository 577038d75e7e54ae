/*
 * Recognises UTF-16 and UTF-32 text by its byte-order mark and converts text to UTF-8 through
 * iconv. The conversion fills a second buffer that replaces the caller's text only on success, so
 * a failure leaves the text untouched.
 */
#include "app/file/Recoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dbms {

// The UTF-32 marks are given with a length of 4 because they hold zero bytes, at which a plain
// literal would end.
std::string_view encodingOfMark(std::string_view text) {
    // UTF-32's little-endian mark begins as UTF-16's does, so it is asked first.
    if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return "UTF-32";
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16";
    return "";
}

std::string convertToUtf8(std::string& text, const std::string& encoding) {
    iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
    // iconv_open fails with (iconv_t) -1.
    if (reinterpret_cast<std::intptr_t>(converter) == -1) {
        return "iconv knows no encoding \"" + encoding + "\" (iconv --list names those it knows)";
    }
    std::string converted;
    // A first guess at the size, 36 bytes for a text of 10; the 16 keeps it above zero for
    // doubling.
    converted.resize(text.size() * 2 + 16);
    char* in = text.data();
    std::size_t inLeft = text.size();
    std::size_t outAt = 0;
    std::string why;
    while (inLeft > 0) {
        char* out = converted.data() + outAt;
        std::size_t outLeft = converted.size() - outAt;
        const std::size_t done = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        outAt = converted.size() - outLeft;
        if (done != static_cast<std::size_t>(-1)) break;
        // The output is full: iconv has moved in and inLeft past what it converted, so the next
        // round goes on from there. The out pointer is taken anew each round since resizing may
        // move the buffer.
        if (errno == E2BIG) {
            converted.resize(converted.size() * 2);
            continue;
        }
        // Input left over starts at the byte that failed: with 7 of 10 bytes left, byte 4 is
        // named.
        const std::size_t offset = text.size() - inLeft;
        why = "byte " + std::to_string(offset + 1) + " of the file " +
              (errno == EINVAL ? "begins a character that the file ends within" : "is no " + encoding + " text");
        break;
    }
    ::iconv_close(converter);
    if (!why.empty()) return why;
    converted.resize(outAt);
    text = std::move(converted);
    return "";
}

}  // namespace dbms
