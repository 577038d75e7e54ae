#pragma once

#include <string>
#include <string_view>

namespace dbms {

// A file name as a message on standard error shows it: control bytes (a NUL,
// a line feed, an escape) and DEL as \xNN, so that a name cannot break the
// message's line or send a terminal codes; every other byte as it is.
std::string printableName(std::string_view name);

}  // namespace dbms
