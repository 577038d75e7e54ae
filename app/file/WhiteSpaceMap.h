#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dbms {

// The texts that stand for the white space a value of a statement cannot
// hold: a blank, a tab, a line end and a carriage return, each mapped or not.
// encode() writes each mapped character as its text, decode() reads each
// text back as its character, the longest text first where two could begin
// at one place.
class WhiteSpaceMap {
public:
    // The characters that can be mapped, as --map names them: blank, tab, newline, cr.
    static constexpr std::array<char, 4> kCharacters = {' ', '\t', '\n', '\r'};

    // Reads "blank=TEXT,tab=TEXT,newline=TEXT,cr=TEXT", any of them in any
    // order; "" when it could, else why not. A later text of a character
    // replaces an earlier one.
    std::string read(std::string_view list);
    void set(char c, std::string text);
    // The text of c; empty when c is not mapped.
    const std::string& textOf(char c) const;
    bool empty() const { return !any_; }
    // Whether c is mapped, or a text begins with the byte c.
    bool maps(char c) const { return mapped_[static_cast<unsigned char>(c)]; }
    bool beginsText(char c) const { return begins_[static_cast<unsigned char>(c)]; }
    // "" when the texts can stand in a value and be told apart, else why not.
    std::string whyUnusable() const;

    std::string encode(std::string_view value) const;
    std::string decode(std::string_view value) const;
    // The name --map gives c: "blank", "tab", "newline" or "cr".
    static std::string_view nameOf(char c);

private:
    std::array<std::string, kCharacters.size()> texts_;
    std::array<bool, 256> mapped_{};
    std::array<bool, 256> begins_{};
    bool any_ = false;
};

}  // namespace dbms
