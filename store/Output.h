#pragma once

#include <ostream>
#include <string>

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

// Writes "dbms: <message>" and a line end to standard error, after what
// standard output holds, so that the two keep their order at a terminal.
void reportError(const std::string& message);

}  // namespace dbms
