#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// Tab completion of the word before the cursor at the interactive prompt.
// The first word of a line is completed to a statement keyword; the word
// after OPEN or SAVE to the name of a database file in the working
// directory; the name that CREATE TABLE makes to nothing, as no existing
// name belongs there; every other word to the name of a relation registered
// at that moment. Matching is exact and case-sensitive, as every lookup of
// the statement language is.

struct Completion {
    // The text to insert after the word: the rest of the only match followed
    // by a blank, or the part that every match shares beyond the word.
    std::string insert;
    // Every distinct word that starts with the typed word, sorted; empty
    // when none does.
    std::vector<std::string> matches;
};

// What the word at the cursor names, by the words before it on the line.
enum class WordKind { Keyword, RelationName, DatabaseName, NewName };
WordKind kindOfWord(const std::vector<std::string>& wordsBefore);

// Completes word against candidates (which may hold duplicates, in any order).
Completion completeFrom(const std::string& word, const std::vector<std::string>& candidates);

// Completes word: against the statement keywords when it is the first word of
// the line, otherwise against relationNames.
Completion completeWord(const std::string& word, bool firstWord, const std::vector<std::string>& relationNames);

// Completes the word that ends at cursor in line, the words split at white
// space as statements are: what the words before it call for is completed
// from the statement keywords, or from names(kind), which is asked only for
// relation and database names. The blank that ends a single match is left
// out when white space already follows the cursor.
Completion completeAt(std::string_view line, std::size_t cursor,
                      const std::function<std::vector<std::string>(WordKind)>& names);

// The database files of the working directory, the regular files (or links
// to them) whose names end in ".txt", without the ".txt": what OPEN and SAVE
// name. Empty when the directory cannot be read.
std::vector<std::string> databaseNames();

}  // namespace dbms
