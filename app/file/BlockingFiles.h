#pragma once

#include <string>
#include <string_view>

namespace dbms {

// Reading a FIFO or a device can wait for ever (a FIFO that no one writes,
// a terminal) or never end (/dev/zero), so dbms-file reads neither where a
// database file or a script is named, nor where a line OPEN name ; of one
// would make the replay read one.

// What the file at path is when it is a FIFO, a device or a socket ("a
// FIFO", "a character device", ...); "" for anything else, a missing file
// included.
std::string blockingKind(const std::string& path);

// The first line of text (the file source) or of a file its OPEN lines
// replay, in turn, whose OPEN names a file that blockingKind knows, as a
// message that names the line and the file; "" when there is none.
std::string blockingOpen(std::string_view text, const std::string& source);
// The same for the file at path.
std::string blockingOpenIn(const std::string& path);

}  // namespace dbms
