#pragma once

#include <string>
#include <string_view>

namespace dbms {

// The encoding that a byte-order mark at the start of text names for iconv
// ("UTF-16" or "UTF-32", whose converters read the mark); "" for none, and for
// UTF-8's, which the CSV reader skips itself.
std::string_view encodingOfMark(std::string_view text);

// Converts text from encoding (a name iconv knows: latin1, UTF-16, CP1252...)
// to UTF-8 in place; "" when it could, else why not (text is then as it was).
std::string convertToUtf8(std::string& text, const std::string& encoding);

}  // namespace dbms
