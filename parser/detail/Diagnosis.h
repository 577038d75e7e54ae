#pragma once

#include "parser/detail/Hints.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/Statements.h"
#include "parser/detail/TokenList.h"

namespace dbms {

// What is wrong with a line the dispatcher does not run as it stands, and
// the report of it: the dispatcher (parser/Parser.cpp) finds the verdict,
// a Dispatch, and hands the line here once to be told. The wording is the
// catalogue's (store/io/Messages.h) and the hints' (parser/detail/Hints.h);
// the questions that the line editor, OPEN's guard and dbms-file ask of a
// line that does not run (whyLineEndsRun and the rest, parser/Parser.h)
// are answered here too.

// A line of tokens without the final ";": why, as its hint says.
Diagnosis diagnoseMissingSemicolon(const TokenList& tokens);
// A statement that begins with neither a keyword nor a query's "<-".
Diagnosis diagnoseInvalid(const TokenList& tokens);

// The message of a line without the final ";", and its hint when hints are on.
void reportMissingSemicolon(const TokenList& tokens, bool hints);
// The message, and hint, of a statement that is neither a command nor a query.
void reportInvalid(const TokenList& tokens);
// The message, and hint, of a statement whose tokens ran out in handler.
[[gnu::cold, gnu::noinline]] void reportIncomplete(Handler handler);
// Running out of memory, in a statement typed at the prompt or in a line
// that OPEN replays (guard says which), whose lines before it keep their
// effects. Writes without taking memory.
[[gnu::cold, gnu::noinline]] void reportOutOfMemory(const ReplayGuard& guard) noexcept;

}  // namespace dbms
