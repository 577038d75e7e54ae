#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser/detail/Hints.h"
#include "parser/detail/TokenList.h"
#include "store/DBEngine.h"

namespace dbms {

// What an INSERT statement does, found by its one reader (readInsert), which
// writes and changes nothing. insertCMD writes the messages, inserts or ends
// the run from the verdict, and the check of a line at the terminal asks the
// same reader whether an INSERT would be rejected, so the two agree.
struct InsertVerdict {
    enum class Kind {
        Accepted,         // the values go to every relation of the name
        NoInto,           // "Syntax error! 1"
        NoRelations,      // the registry is empty: nothing to test the values against
        NoValuesFrom,     // "Syntax error! 2"
        NoParenthesis,    // "Syntax error! 3", "Syntax error! 2"
        FromRelation,     // "Not yet implemented."
        RejectedString,   // a quoted value for an INTEGER attribute: the run ends
        RejectedInteger,  // an unquoted value for another attribute: the run ends
        RejectedTooMany,  // no ")" after the last value: the run ends
        Incomplete,       // the tokens ran out
    };
    Kind kind = Kind::Accepted;
    // False when no relation has the name written (the lookup failure message is due).
    bool found = true;
    // The name written, once the statement gets that far.
    std::string_view name;
    // The relation the values are tested against, once the name is read: the
    // first of the registry when none has the name.
    const Relation* relation = nullptr;
    // For the rejections: the attribute at fault (for too many values, the count).
    std::size_t attribute = 0;
    // The token at fault, as it stands in the statement.
    std::string_view token;
    // For too many values: the tokens of the values read, commas included,
    // where they stand in the token list.
    const std::string_view* firstValue = nullptr;
    std::size_t valueTokens = 0;
    // For Kind::Accepted: the values, unquoted, one for each attribute of relation.
    std::span<const std::string_view> values;

    bool endsRun() const {
        return kind == Kind::RejectedString || kind == Kind::RejectedInteger || kind == Kind::RejectedTooMany;
    }
};

// Reads an INSERT statement's tokens (those after the keyword), consuming
// those it reads, without writing or changing anything; the verdict's values
// are views kept in values. Never throws StatementIncomplete: it gives
// Kind::Incomplete instead.
InsertVerdict readInsert(TokenList& tokens, const DBEngine& engine, std::vector<std::string_view>& values);

// For a verdict that endsRun(): the rejection message and its hint, with the words of both.
Diagnosis rejectionOf(const InsertVerdict& verdict);

}  // namespace dbms
