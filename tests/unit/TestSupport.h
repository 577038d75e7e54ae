#pragma once

// Helpers shared by the unit tests: a fixture that collects everything the
// store and the parser write, builders for small relations, and renderings of
// state as one string so that a test compares a single value.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include <sstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "parser/RunEnd.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/detail/CommandHistory.h"
#include "store/io/Output.h"

namespace dbms::testing {

// Whether the tests are built with AddressSanitizer (GCC says so by a macro,
// clang by a feature).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Points out() at a string stream for the duration of each test, and has
// statements that end the run throw RunEnd, for the test to catch.
class CapturedOutput : public ::testing::Test {
protected:
    // Everything written since the last call, and forgets it.
    std::string takeOutput() {
        std::string text = captured_.str();
        captured_.str("");
        captured_.clear();
        return text;
    }

private:
    std::ostringstream captured_;
    OutputRedirect redirect_{captured_};
    RunEndCatcher catchesRunEnd_;
};

// Collects what is written to std::cerr while it lives.
class CapturedError {
public:
    CapturedError() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedError() { std::cerr.rdbuf(saved_); }
    CapturedError(const CapturedError&) = delete;
    CapturedError& operator=(const CapturedError&) = delete;

    // Everything written since the last call, and forgets it.
    std::string take() {
        std::string text = text_.str();
        text_.str("");
        return text;
    }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// A column of the given name and type holding values.
inline Attribute column(std::string name, std::vector<std::string> values, std::string type = "VARCHAR") {
    Attribute attribute(std::move(name), std::move(type), false);
    for (std::string& value : values) attribute.addCell(std::move(value));
    return attribute;
}

// A relation of VARCHAR attributes with the given names, holding rows.
inline Relation relation(std::string name, const std::vector<std::string>& attributeNames,
                         const std::vector<std::vector<std::string>>& rows = {}) {
    std::vector<Attribute> attributes;
    for (std::size_t k = 0; k < attributeNames.size(); ++k) {
        std::vector<std::string> values;
        for (const std::vector<std::string>& row : rows) values.push_back(row.at(k));
        attributes.push_back(column(attributeNames[k], std::move(values)));
    }
    return Relation(std::move(name), std::move(attributes));
}

inline std::string join(const std::vector<std::string>& parts, const char* separator = ",") {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text.append(i == 0 ? "" : separator).append(parts[i]);
    return text;
}

// The values of one attribute: "a,b,c".
inline std::string valuesOf(const Attribute& attribute) { return join(attribute.getValues()); }

// The tuples of a relation, each in parentheses: "(Pancakes,2)(Waffles,3)".
// The row count is the first attribute's value count.
inline std::string rowsOf(const Relation& rel) {
    std::string text;
    int32_t rows = rel.getSize() == 0 ? 0 : rel[0].getSize();
    for (int32_t row = 0; row < rows; ++row) text.append("(").append(join(rel.getTuple(row))).append(")");
    return text;
}

// The attribute names of a relation: "Breakfast,Count".
inline std::string namesOf(const Relation& rel) { return join(rel.getAttributeNames()); }

// Every definition of a relation's attributes: "id:INTEGER/0/key dish:VARCHAR/20".
inline std::string definitionsOf(const Relation& rel) {
    std::vector<std::string> parts;
    for (const Attribute& a : rel.getAttributes()) {
        parts.push_back(a.getName() + ":" + a.getType() + "/" + std::to_string(a.getLength()) +
                        (a.isKey() ? "/key" : ""));
    }
    return join(parts, " ");
}

// The whole of a relation in one line: "TEMP[A,B](1,2)(3,4)".
inline std::string describe(const Relation& rel) { return rel.getTableName() + "[" + namesOf(rel) + "]" + rowsOf(rel); }

// The registry in order, each relation described: "Food[a](1) Drinks[b]".
inline std::string registryOf(const DBEngine& engine) {
    std::vector<std::string> parts;
    for (const Relation& rel : engine.getRelations()) parts.push_back(describe(rel));
    return join(parts, " ");
}

// The registry in one string: every relation with its definitions and tuples.
inline std::string stateOf(const DBEngine& engine) {
    std::string text;
    for (const Relation& relation : engine.getRelations()) {
        text += describe(relation) + " {" + definitionsOf(relation) + "}\n";
    }
    return text;
}

// Every line of a command history, in order.
inline std::vector<std::string> linesOf(const CommandHistory& history) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < history.size(); ++i) lines.emplace_back(history[i]);
    return lines;
}

// Every file of the working directory with its content.
inline std::string filesOf() {
    std::string text;
    DIR* directory = ::opendir(".");
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        text += name + ":\n" + contentOf(name);
    }
    return text;
}

}  // namespace dbms::testing
