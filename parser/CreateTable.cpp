// CREATE TABLE name ( attr type [,] ... ) [PRIMARY KEY ( attr [,] ... )] ;
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/ParseRecords.h"
#include "parser/Parser.h"
#include "parser/detail/Hints.h"
#include "store/detail/KeyedHash.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The declared length in a type token such as VARCHAR(20): an optional sign
// and digits, read from just after the first "(" (from the start without one)
// up to the first other character. Empty when there is no digit or the
// number does not fit 32 bits.
std::optional<int32_t> declaredLength(std::string_view token, std::size_t from) {
    std::size_t i = from;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i >= token.size() || std::isdigit(static_cast<unsigned char>(token[i])) == 0) return std::nullopt;
    int64_t value = 0;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])) != 0; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Reads the type token into definition; false when its length cannot be read.
bool readType(std::string_view token, PAttribute& definition) {
    if (token == "INTEGER") {
        definition.setPAttributeType(std::string(token));
        return true;
    }
    std::size_t open = token.find('(');
    std::optional<int32_t> length = declaredLength(token, open == std::string_view::npos ? 0 : open + 1);
    if (!length) return false;
    definition.setPAttributeType(std::string(token.substr(0, open)));
    definition.setPAttributeSize(*length);
    return true;
}

// Whether token is the integer type in another case or spelling ("int",
// "Integer"), for the hint that names INTEGER.
bool looksLikeInteger(std::string_view token) {
    std::string upper(token);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "INT" || upper == "INTEGER";
}

}  // namespace

TokenList createCMD(TokenList tokens, DBEngine& engine) {
    const OutputCall call;
    if (tokens.front() != "TABLE") {
        report(Problem::CreateTable, {tokens.front()});
        return tokens;
    }
    tokens.popFront();

    PRelation relation;
    relation.setPRelation(std::string(tokens.front()));
    tokens.popFront();
    if (tokens.front() != "(") {
        const std::string name = relation.getName();
        if (name == "(") {
            report(Problem::CreateName);
        } else {
            report(Problem::CreateParenthesis, {name, tokens.front(), gluedNote(tokens.front(), '(')});
        }
        return tokens;
    }
    tokens.popFront();

    std::vector<PAttribute> definitions;
    while (tokens.front() != ")") {
        PAttribute definition;
        if (tokens.front() == ",") tokens.popFront();
        definition.setPAttributeName(std::string(tokens.front()));
        tokens.popFront();
        // The final ";" is no type token: the definition has none.
        if (tokens.size() == 1) throw StatementIncomplete();
        if (!readType(tokens.front(), definition)) {
            report(looksLikeInteger(tokens.front()) ? Problem::CreateIntegerType : Problem::CreateLength,
                   {tokens.front(), definition.getPAttribute()});
            return tokens;
        }
        tokens.popFront();
        definitions.push_back(definition);
    }
    tokens.popFront();

    if (tokens.frontIs("PRIMARY") && tokens.size() >= 2 && tokens.at(1) == "KEY") {
        tokens.popFront();
        tokens.popFront();
        if (tokens.front() == "(") {
            // Every definition of a name, found at once, so that a long key list
            // over many definitions costs no more than reading both.
            std::unordered_multimap<std::string, std::size_t, KeyedTextHash, std::equal_to<>> byName;
            byName.reserve(definitions.size());
            for (std::size_t i = 0; i < definitions.size(); ++i) byName.emplace(definitions[i].getPAttribute(), i);
            // The "(" itself is the first token compared with the names.
            while (tokens.front() != ")") {
                if (tokens.front() == ",") tokens.popFront();
                auto [match, end] = byName.equal_range(tokens.front());
                for (; match != end; ++match) definitions[match->second].setPAttributeKey();
                tokens.popFront();
            }
        }
    }

    std::vector<Attribute> attributes;
    attributes.reserve(definitions.size());
    for (const PAttribute& definition : definitions) {
        attributes.emplace_back(definition.getPAttribute(), definition.getPAttributeType(),
                                definition.getPAttributeKey(), definition.getPAttributeSize());
    }
    engine.createTable(relation.getName(), std::move(attributes));
    return tokens;
}

}  // namespace dbms
