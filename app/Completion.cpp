#include "app/Completion.h"

#include <algorithm>

#include "parser/Parser.h"

namespace dbms {

Completion completeWord(const std::string& word, bool firstWord, const std::vector<std::string>& relationNames) {
    Completion result;
    for (const std::string& candidate : firstWord ? statementKeywords() : relationNames) {
        if (candidate.starts_with(word)) result.matches.push_back(candidate);
    }
    std::sort(result.matches.begin(), result.matches.end());
    result.matches.erase(std::unique(result.matches.begin(), result.matches.end()), result.matches.end());
    if (result.matches.empty()) return result;

    if (result.matches.size() == 1) {
        result.insert = result.matches.front().substr(word.size()) + " ";
        return result;
    }
    // Sorted, so the first and the last differ first where any two differ.
    const std::string& first = result.matches.front();
    const std::string& last = result.matches.back();
    std::size_t shared = word.size();
    while (shared < first.size() && shared < last.size() && first[shared] == last[shared]) ++shared;
    result.insert = first.substr(word.size(), shared - word.size());
    return result;
}

}  // namespace dbms
