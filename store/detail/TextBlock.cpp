#include "store/detail/TextBlock.h"

#include <functional>

namespace dbms {

void TextBlock::appendGrowing(std::string_view text) {
    if (text.empty()) return;
    // The text may be this block's own, which moves as it grows. Text that
    // begins where this block's characters end is another block's, laid out
    // right after this one.
    const char* block = chars_.data();
    const std::less_equal<> atMost;
    const std::less<> before;
    const bool own = block != nullptr && atMost(block, text.data()) && before(text.data(), block + chars_.size());
    const std::size_t offset = own ? static_cast<std::size_t>(text.data() - block) : 0;
    char* to = chars_.makeRoom(text.size());
    const char* from = own ? chars_.data() + offset : text.data();
    std::memmove(to, from, text.size());
    chars_.endAt(to + text.size());
}

void TextBlock::append(std::size_t count, char c) {
    // A block that never held a character has no memory, and the C library
    // functions take no null pointer, even for no bytes.
    if (count == 0) return;
    char* to = chars_.makeRoom(count);
    std::memset(to, c, count);
    chars_.endAt(to + count);
}

void TextBlock::erase(std::size_t from, std::size_t count) {
    // A block that never held a character has no storage: memmove must not be
    // handed its null pointer, even for no bytes.
    if (count == 0) return;
    char* text = chars_.data();
    std::memmove(text + from, text + from + count, chars_.size() - from - count);
    chars_.truncate(chars_.size() - count);
}

}  // namespace dbms
