#pragma once

#include <string>
#include <vector>

#include "store/DBEngine.h"

namespace dbms {

// The session of a person at a terminal (standard input and standard output
// both terminals), in either build: through the line editor when editline
// was built in and can be set up, else through the terminal's own line
// discipline. Beyond what a piped run does, and only here:
//  - one line on standard error before the first prompt says how statements
//    are written, how to leave and where help is, and that line editing is
//    off when the line editor cannot serve; arguments, which the program
//    ignores, are answered there first, as in every run (app/Arguments.h);
//  - Ctrl-C discards the line being typed (and leaves a search of the
//    editor), or cancels the statement that runs (also one that waits on a
//    FIFO or reads without end), which then leaves no line in the command
//    history; it never ends the run;
//  - a line that would end the session (neither a command nor a query, or
//    an INSERT that would be rejected) is held with a warning and runs when
//    it is entered again; EXIT and Ctrl-D with unsaved work ask first;
//  - an OPEN stops before a replayed line that would end the session;
//  - every terse message is followed by a hint on standard error;
//  - a long product, union, difference or SAVE shows how far it has come
//    (app/ProgressLine), when standard error is a terminal too.
// Returns the status the run ends with.
int runAtTerminal(DBEngine& engine, const std::vector<std::string>& arguments);

}  // namespace dbms
