#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parser/Hints.h"
#include "parser/TokenList.h"
#include "store/DBEngine.h"

namespace dbms {

// What an INSERT statement would do, found by the statement's own code run
// in a mode that writes and changes nothing (parser/InsertInto.cpp): the line
// editor asks it whether an INSERT would be rejected, and insertCMD, the
// same code run in earnest, rejects exactly then.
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
    // For the rejections, the relation the values are tested against: the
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

    bool endsRun() const {
        return kind == Kind::RejectedString || kind == Kind::RejectedInteger || kind == Kind::RejectedTooMany;
    }
};

// Reads an INSERT statement's tokens (those after the keyword) as insertCMD
// does, consuming them alike, without writing or changing anything. Never
// throws StatementIncomplete: it gives Kind::Incomplete instead.
InsertVerdict checkInsert(TokenList& tokens, const DBEngine& engine);

// For a verdict that endsRun(): the rejection message and its hint, with the words of both.
Diagnosis rejectionOf(const InsertVerdict& verdict);

}  // namespace dbms
