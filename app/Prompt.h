#pragma once

namespace dbms {

// The prompt before every line read.
inline constexpr const char* kPrompt = "Enter DBMS Commands: ";

}  // namespace dbms
