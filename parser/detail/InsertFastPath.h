#pragma once

#include <string_view>

#include "parser/detail/PlainInsertHead.h"
#include "store/DBEngine.h"
#include "store/io/Messages.h"

namespace dbms {

// INSERT in its plain form, the form in which nearly every INSERT is written:
//
//   INSERT INTO name VALUES FROM ( value [,] ... ) ;
//
// with one blank between tokens and none at either end, no other white
// space, values of the right kinds for the one relation of that name, and
// nothing after the ";". For such a line it writes the command echo and
// appends the tuple, exactly as parse does through the dispatcher and
// insertCMD, and returns true; for any other line it writes and changes
// nothing and returns false, and the line takes the general path. line must
// be followed by at least 32 bytes that may be read (a line of the command
// history is).
// head is the head of the line that took the plain form last, which the
// next line's is compared with first, and which a line read in the plain
// form replaces.
bool insertPlainForm(std::string_view line, DBEngine& engine, PlainInsertHead& head);
// The same, with no head kept from a line before.
bool insertPlainForm(std::string_view line, DBEngine& engine);

// The command echo of INSERT, as the dispatcher writes it (parser/Parser.cpp),
// made at compile time so that it is written with one copy of a known size.
inline constexpr std::string_view kInsertEcho = kInsertEchoText.view();

}  // namespace dbms
