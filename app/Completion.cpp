/*
 * Turns the text before the cursor into an insertion and a sorted list of matches. completeAt cuts
 * the line at the cursor, kindOfWord decides from the earlier words what belongs there, and
 * completeFrom filters the candidates of that kind. Nothing is kept between calls, so the names
 * are asked for again at each request.
 */
#include "app/Completion.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "parser/Parser.h"
#include "parser/detail/SplitTokens.h"
#include "store/detail/WhiteSpace.h"

namespace dbms {

WordKind kindOfWord(const std::vector<std::string>& wordsBefore) {
    if (wordsBefore.empty()) return WordKind::Keyword;
    const std::string& first = wordsBefore.front();
    // The size test limits this to the word right after OPEN or SAVE; a third word falls through
    // to RelationName.
    if (wordsBefore.size() == 1 && (first == "OPEN" || first == "SAVE")) return WordKind::DatabaseName;
    if (wordsBefore.size() == 2 && first == "CREATE" && wordsBefore[1] == "TABLE") return WordKind::NewName;
    return WordKind::RelationName;
}

Completion completeFrom(const std::string& word, const std::vector<std::string>& candidates) {
    Completion result;
    for (const std::string& candidate : candidates) {
        if (candidate.starts_with(word)) result.matches.push_back(candidate);
    }
    std::sort(result.matches.begin(), result.matches.end());
    // unique drops only neighbouring duplicates, so the sort must come first. A name given twice
    // would otherwise count as two matches and miss its closing blank.
    result.matches.erase(std::unique(result.matches.begin(), result.matches.end()), result.matches.end());
    if (result.matches.empty()) return result;

    if (result.matches.size() == 1) {
        // With "Fo" typed and "Food" the only match, this inserts "od " with the blank; a word
        // already complete gets the blank alone.
        result.insert = result.matches.front().substr(word.size()) + " ";
        return result;
    }
    // Sorted, so the first and the last differ first where any two differ.
    const std::string& first = result.matches.front();
    const std::string& last = result.matches.back();
    // Every match starts with word, so the comparison can begin behind it. For "F" with "Foo" and
    // "Food" it stops at 3 and inserts "oo"; matches that part right after word leave the
    // insertion empty.
    std::size_t shared = word.size();
    while (shared < first.size() && shared < last.size() && first[shared] == last[shared]) ++shared;
    result.insert = first.substr(word.size(), shared - word.size());
    return result;
}

Completion completeWord(const std::string& word, bool firstWord, const std::vector<std::string>& relationNames) {
    return completeFrom(word, firstWord ? statementKeywords() : relationNames);
}

Completion completeAt(std::string_view line, std::size_t cursor,
                      const std::function<std::vector<std::string>(WordKind)>& names) {
    // The cursor must not exceed line.size(). Only the part of a word left of the cursor is
    // completed.
    std::size_t start = cursor;
    while (start > 0 && !isWhiteSpace(line[start - 1])) --start;
    const std::string word(line.substr(start, cursor - start));
    // The words before the one being completed say what it names.
    TokenViews words;
    splitTokens(line.substr(0, start), words);
    const std::vector<std::string> before(words.begin(), words.end());

    Completion completion;
    const WordKind kind = kindOfWord(before);
    switch (kind) {
        case WordKind::Keyword:
            completion = completeWord(word, true, {});
            break;
        case WordKind::RelationName:
        case WordKind::DatabaseName:
            completion = completeFrom(word, names(kind));
            break;
        case WordKind::NewName:
            break;
    }
    // Before an existing blank, "Fo" gets "od" rather than "od ", which would leave two blanks.
    if (completion.insert.ends_with(' ') && cursor < line.size() && isWhiteSpace(line[cursor])) {
        completion.insert.pop_back();
    }
    return completion;
}

std::vector<std::string> databaseNames() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(".", error);
    // The error is tested before the iterator is used, so a failure partway ends the loop with the
    // names found so far instead of throwing.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code typeError;
        // The length test excludes a file called just ".txt", whose name would be empty. A failed
        // type query skips that entry alone.
        if (name.size() > 4 && name.ends_with(".txt") && entries->is_regular_file(typeError)) {
            names.push_back(name.substr(0, name.size() - 4));
        }
    }
    return names;
}

}  // namespace dbms
