#pragma once

#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser/detail/SplitTokens.h"
#include "store/Exception.h"
#include "store/io/Bytes.h"

namespace dbms {

// Thrown when a handler needs a token past the end of its statement.
class StatementIncomplete : public Exception {
public:
    StatementIncomplete() : Exception("the statement ends before it is complete") {}
};

// Throws StatementIncomplete; kept out of line, away from the paths that do not throw.
[[noreturn]] void throwStatementIncomplete();

// The tokens of one statement, which handlers consume from the front.
// Reading a token that is not there throws StatementIncomplete, so no
// handler can read past the end of its statement.
//
// A token is a view of its text. The lists that parse makes view the
// statement line as the command history holds it, which never moves, so a
// statement line costs no copy of its tokens; a list made from strings (by
// tokenize, from a list of strings, by push_back) holds their text itself,
// shared by its copies. Either way the views stay valid as long as the list.
class TokenList {
public:
    TokenList() = default;
    // Converts from and to a plain list of strings, so that code written
    // against one compiles: std::vector<std::string> t = tokenize(line);
    // then par_line(t, engine). The list holds copies of the strings.
    TokenList(const std::vector<std::string>& tokens);  // NOLINT(google-explicit-constructor)
    // Views of text that outlives the list and every copy of it.
    static TokenList viewing(TokenViews tokens);

    bool empty() const { return head_ == tokens_.size(); }
    std::size_t size() const { return tokens_.size() - head_; }

    // The token at position index from the front.
    std::string_view at(std::size_t index) const {
        if (index >= size()) throwStatementIncomplete();
        return tokens_[head_ + index];
    }
    std::string_view front() const { return at(0); }
    std::string_view back() const { return at(size() - 1); }
    // True when there is a token at the front and it equals text; never throws.
    bool frontIs(std::string_view text) const { return !empty() && sameText(tokens_[head_], text); }

    void popFront() {
        if (empty()) throwStatementIncomplete();
        ++head_;
    }
    void push_back(std::string token);
    // The tokens still in the list, to be read in place; drop then takes off those read.
    std::span<const std::string_view> rest() const { return {tokens_.data() + head_, size()}; }
    void drop(std::size_t count) {
        if (count > size()) throwStatementIncomplete();
        head_ += count;
    }

    // Gives up the list's views, the consumed ones included, for their room to be reused.
    TokenViews release() && {
        head_ = 0;
        return std::move(tokens_);
    }

    // The tokens still in the list, in order, as strings of their own.
    std::vector<std::string> remaining() const {
        return std::vector<std::string>(tokens_.begin() + head_, tokens_.end());
    }
    operator std::vector<std::string>() const { return remaining(); }  // NOLINT(google-explicit-constructor)

private:
    // The text of tokens that the list holds itself; a deque never moves what it holds.
    std::shared_ptr<std::deque<std::string>> owned_;
    TokenViews tokens_;
    std::size_t head_ = 0;
};

inline TokenList::TokenList(const std::vector<std::string>& tokens) {
    owned_ = std::make_shared<std::deque<std::string>>(tokens.begin(), tokens.end());
    for (const std::string& token : *owned_) tokens_.push_back(token);
}

inline TokenList TokenList::viewing(TokenViews tokens) {
    TokenList list;
    list.tokens_ = std::move(tokens);
    return list;
}

inline void TokenList::push_back(std::string token) {
    if (!owned_) owned_ = std::make_shared<std::deque<std::string>>();
    owned_->push_back(std::move(token));
    try {
        tokens_.push_back(owned_->back());
    } catch (...) {
        owned_->pop_back();
        throw;
    }
}

}  // namespace dbms
