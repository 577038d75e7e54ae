#pragma once

// A stream buffer that takes every byte and runs an action once, the first
// time the text written since it was armed holds a trigger: code that runs
// at a chosen point of a statement's output.

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace dbms::testing {

class TriggeringBuffer : public std::streambuf {
public:
    TriggeringBuffer() = default;
    TriggeringBuffer(std::string trigger, std::function<void()> action) { arm(std::move(trigger), std::move(action)); }

    // Runs action once trigger has been written from now on.
    void arm(std::string trigger, std::function<void()> action) {
        trigger_ = std::move(trigger);
        action_ = std::move(action);
        seen_.clear();
    }
    void disarm() {
        trigger_.clear();
        seen_.clear();
    }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            const char c = traits_type::to_char_type(ch);
            take(std::string_view(&c, 1));
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        take(std::string_view(data, static_cast<std::size_t>(count)));
        return count;
    }

private:
    void take(std::string_view piece) {
        if (trigger_.empty()) return;
        const std::size_t before = seen_.size();
        seen_ += piece;
        // Only a match that ends in this piece is new.
        const std::size_t from = before >= trigger_.size() ? before - trigger_.size() + 1 : 0;
        if (seen_.find(trigger_, from) == std::string::npos) return;
        disarm();
        // The action may write here again; disarmed, the buffer only takes it.
        std::function<void()> action = std::move(action_);
        action();
    }

    std::string trigger_;
    std::function<void()> action_;
    std::string seen_;
};

}  // namespace dbms::testing
