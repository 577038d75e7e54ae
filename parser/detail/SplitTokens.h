#pragma once

#include <string_view>

#include "store/detail/GrowingArray.h"

namespace dbms {

// The views of a statement's tokens, in an array whose room the tokenizer fills in place.
using TokenViews = GrowingArray<std::string_view>;

// Replaces tokens with the maximal runs of characters of line other than
// blank, tab, line feed, vertical tab, form feed and carriage return, in
// order, as views of line. The room of tokens is reused.
void splitTokens(std::string_view line, TokenViews& tokens);
// The same for a line followed by at least kLinePadding bytes that may be
// read (store/detail/LinePadding.h), which it reads in whole blocks.
void splitPaddedTokens(std::string_view line, TokenViews& tokens);

}  // namespace dbms
