#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dbms {

// How a value looks in a table made for people: control bytes written as
// \xNN, so that they neither move the cursor nor break the alignment.
std::string printable(std::string_view value);
// Whether value needs printable() at all.
bool hasControlBytes(std::string_view value);
// The columns text takes on a terminal: one a character (UTF-8 sequence), a
// byte that is no UTF-8 counting as one.
std::size_t displayWidth(std::string_view text);

}  // namespace dbms
