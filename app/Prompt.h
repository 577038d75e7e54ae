#pragma once

#include <string_view>

#include "store/io/Messages.h"

namespace dbms {

// The prompt before every line read.
inline constexpr std::string_view kPrompt = kText<Message::Prompt>;

}  // namespace dbms
