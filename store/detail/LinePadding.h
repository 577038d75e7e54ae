#pragma once

#include <cstddef>

namespace dbms {

// The bytes after each line of the command history that may be read although
// they are not the line's. The tokenizer reads a line in whole blocks of 64
// bytes and the plain INSERT copies each value in one fixed-size block, so
// both rely on this room; each checks its own need against it.
inline constexpr std::size_t kLinePadding = 64;

}  // namespace dbms
