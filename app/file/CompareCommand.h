#pragma once

#include "app/file/CommandLine.h"

namespace dbms {

// dbms-file compare: replays EXPECTED and ACTUAL and reports, a line a
// relation (or as one JSON object), whether ACTUAL holds each relation of
// EXPECTED with the same attributes and tuples. Returns the exit status: 0
// when every relation compared is equal, 1 when one differs, 2 when a file
// cannot be read or replayed, or nothing can be compared.
int runCompare(const CommandLine& command);

}  // namespace dbms
