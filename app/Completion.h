#pragma once

#include <string>
#include <vector>

namespace dbms {

// Tab completion of the word before the cursor at the interactive prompt.
// The first word of a line is completed to a statement keyword, every later
// word to the name of a relation registered at that moment. Matching is exact
// and case-sensitive, as every lookup of the statement language is.

struct Completion {
    // The text to insert after the word: the rest of the only match followed
    // by a blank, or the part that every match shares beyond the word.
    std::string insert;
    // Every distinct word that starts with the typed word, sorted; empty
    // when none does.
    std::vector<std::string> matches;
};

// Completes word: against the statement keywords when it is the first word of
// the line, otherwise against relationNames (which may hold duplicates, in
// any order).
Completion completeWord(const std::string& word, bool firstWord, const std::vector<std::string>& relationNames);

}  // namespace dbms
