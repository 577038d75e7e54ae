#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// Thrown when a handler needs a token past the end of its statement.
class StatementIncomplete : public std::runtime_error {
public:
    StatementIncomplete() : std::runtime_error("the statement ends before it is complete") {}
};

// The tokens of one statement, which handlers consume from the front.
// Reading a token that is not there throws StatementIncomplete, so no
// handler can read past the end of its statement.
class TokenList {
public:
    TokenList() = default;
    // Converts from and to a plain list of strings, so that code written
    // against one compiles: std::vector<std::string> t = tokenize(line);
    // then par_line(t, engine).
    TokenList(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}  // NOLINT(google-explicit-constructor)

    bool empty() const { return head_ == tokens_.size(); }
    std::size_t size() const { return tokens_.size() - head_; }

    // The token at position index from the front.
    const std::string& at(std::size_t index) const {
        if (index >= size()) throw StatementIncomplete();
        return tokens_[head_ + index];
    }
    const std::string& front() const { return at(0); }
    const std::string& back() const { return at(size() - 1); }
    // True when there is a token at the front and it equals text; never throws.
    bool frontIs(std::string_view text) const { return !empty() && tokens_[head_] == text; }

    void popFront() {
        if (empty()) throw StatementIncomplete();
        ++head_;
    }
    void push_back(std::string token) { tokens_.push_back(std::move(token)); }

    // Gives up the list's strings, the consumed ones included, for reuse.
    std::vector<std::string> release() && {
        head_ = 0;
        return std::move(tokens_);
    }

    // The tokens still in the list, in order.
    std::vector<std::string> remaining() const {
        return std::vector<std::string>(tokens_.begin() + static_cast<std::ptrdiff_t>(head_), tokens_.end());
    }
    operator std::vector<std::string>() const& { return remaining(); }  // NOLINT(google-explicit-constructor)
    operator std::vector<std::string>() && {                             // NOLINT(google-explicit-constructor)
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        return std::move(tokens_);
    }

private:
    std::vector<std::string> tokens_;
    std::size_t head_ = 0;
};

}  // namespace dbms
