#pragma once

#include <string>
#include <vector>

namespace dbms {

// Words joined by ", " for a message: "id, dish, count"; "" for none.
inline std::string commaList(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text.append(text.empty() ? "" : ", ").append(word);
    return text;
}

}  // namespace dbms
