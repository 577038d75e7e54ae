#pragma once

#include <ostream>

namespace dbms {

// Every message and display of the system goes to out(): standard output,
// collected in large blocks and written when the block is full or when
// flushOutput() is called (before the program waits for input, and at exit).
// Tests and tools may point it at a stream of their own.
std::ostream& out();

// Makes out() write to target until the next call; nullptr restores standard output.
void redirectOutput(std::ostream* target);

// Writes what standard output holds. Returns false once any write to standard
// output has failed; outputErrorNumber() then gives the errno of that failure.
bool flushOutput();
int outputErrorNumber();

}  // namespace dbms
