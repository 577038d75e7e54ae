#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/Session.h"
#include "parser/detail/TokenList.h"
#include "store/DBEngine.h"
#include "store/io/Messages.h"

namespace dbms {

// The messages of the statement language, and the hint that explains each
// to a person at a terminal. The terse messages go to standard output, as
// they always have; when hints are on (the program turns them on at a
// terminal only) each is followed by one line on standard error,
// "dbms: hint: ...", that names the token at fault and what was expected.
// Off the terminal the output is the messages alone, byte for byte.
//
// Each problem has its hint and names the message it explains, kept in the
// catalogue (store/io/Messages.h); several problems may explain one message,
// and some explain a statement that writes none. Messages and hints are
// texts with the placeholders {1} to {9}, filled with the words given to
// report() or hint(), in order.
enum class Problem {
    // The dispatcher.
    MissingSemicolon,
    GluedSemicolon,
    GluedTokens,
    LeaveOrHelpWord,
    HelpWord,
    LowerCaseKeyword,
    MistypedKeyword,
    UnknownWord,
    SemicolonAlone,
    Incomplete,
    // CREATE TABLE.
    CreateTable,
    CreateName,
    CreateParenthesis,
    CreateLength,
    CreateIntegerType,
    // INSERT INTO.
    InsertInto,
    InsertValuesFrom,
    InsertParenthesis,
    InsertRelation,
    InsertString,
    InsertInteger,
    InsertMissingValue,
    InsertTooMany,
    InsertUnclosed,
    InsertValueTaken,
    InsertElsewhere,
    // The relation lookup of SHOW and INSERT.
    ShowNotFound,
    InsertNotFound,
    // SHOW, CLOSE, SAVE and OPEN with tokens past the name, or none.
    ExtraTokens,
    NameMissing,
    // OPEN and SAVE.
    OpenWithSuffix,
    OpenRecreates,
    Saved,
    // UPDATE and DELETE.
    UpdateSet,
    UpdateEquals,
    DeleteFrom,
    // Queries, which register their target whatever the expression is.
    QueryNoExpression,
    QueryWord,
    QueryParenthesis,
    QueryMissingOperand,
    QueryGluedOperator,
    QueryNoOperator,
    QueryParenthesisOperand,
    QueryProductParenthesis,
    QueryUnionIncompatible,
    QueryDiffIncompatible,
    QueryIgnoredTokens,
    // The line editor's warning before a line that would end the session.
    WouldEndRun,
};

inline constexpr std::size_t kProblemCount = static_cast<std::size_t>(Problem::WouldEndRun) + 1;

// A problem with its words, for a problem found away from where it is told.
struct Diagnosis {
    Problem problem;
    std::array<std::string, 6> words;
};

// Whether hints are on in the session of the statement that runs
// (Session::setHints; off unless turned on).
bool hintsOn();

// Writes the message of problem, its placeholders filled with words, to
// out(); then, when hints are on, its hint.
void report(Problem problem, Words words = {});
// When hints are on, writes the hint of problem, for a message written
// elsewhere (by the store) or for a statement that writes none.
void hint(Problem problem, Words words = {});

// The message of the catalogue (store/io/Messages.h) that the statement
// writes about problem, if any, and its hint with the placeholders unfilled.
std::optional<Message> messageOf(Problem problem);
std::string_view hintPattern(Problem problem);

// The texts, filled in, without "dbms: hint: " and the place in a database
// file: for the line editor's warnings, and for tests.
std::string messageText(Problem problem, Words words = {});
std::string hintText(Problem problem, Words words = {});
// The same, for a diagnosis: its problem, its words.
void report(const Diagnosis& diagnosis);
void hint(const Diagnosis& diagnosis);
std::string messageText(const Diagnosis& diagnosis);
std::string hintText(const Diagnosis& diagnosis);

// How a statement of each keyword, and a query, is written: "SHOW name ;".
std::string_view statementForm(std::string_view keyword);
// The statement keyword that word is most likely a typing slip for, "" when none.
std::string nearestKeyword(std::string_view word);
// About the names of the registry close to name, for a name that none has:
// "did you mean Meals?", "the relations are Food, MoarFood", "the registry is empty".
std::string nearNames(const DBEngine& engine, std::string_view name);
// For a hint, when token begins with the punctuation expected and more is
// glued to it: "; the "(" must stand apart, with blanks around it"; else "".
std::string gluedNote(std::string_view token, char expected);
// For SHOW, CLOSE, SAVE, OPEN and DELETE FROM, which take the token after
// the keyword for the name: when hints are on and that token is the final ";" (SHOW ;),
// hints that the statement needs a name, followed by consequence ("; ...",
// or ""), and returns true.
bool hintNameMissing(const TokenList& tokens, std::string_view keyword, std::string_view consequence = "");
// For SHOW, CLOSE, SAVE and OPEN, which run with their first token even when
// more follow: reports ExtraTokens when tokens (those after keyword) are more
// than most.
void reportExtraTokens(const TokenList& tokens, std::size_t most, std::string_view keyword);
// The attributes of a relation with their types: "id INTEGER, dish VARCHAR(20)".
std::string attributeList(const Relation& relation);

// Whether token has punctuation ("(", ")", "," or ";") glued to it, as
// "(5," or "\"Barbara\");"; a type such as VARCHAR(20) is not.
bool isGlued(std::string_view token);
// The tokens of tokens that isGlued, in order.
std::vector<std::string> gluedTokens(const TokenList& tokens);
// Words in double quotes, joined: "\"a\", \"b\" and \"c\"".
std::string quotedList(const std::vector<std::string>& words);
// What else is wrong with the line of tokens, for the hint about it: glued
// tokens that hint does not name, a quoted value split at a blank. "" when
// nothing; else it begins ". ".
std::string lineNotes(const TokenList& tokens, std::string_view hint);
// While it lives, every hint written ends with the lineNotes() of tokens
// (when hints are on; without glued tokens unless withGlued); the
// dispatcher holds one for each statement.
class LineNotesScope {
public:
    LineNotesScope(const TokenList& tokens, bool withGlued);
    ~LineNotesScope();
    LineNotesScope(const LineNotesScope&) = delete;
    LineNotesScope& operator=(const LineNotesScope&) = delete;

private:
    Session::Scratch& scratch_;
    std::vector<std::string> previousGlued_;
    std::string previousSplit_;
};

// At a terminal: after a SAVE that succeeded, "dbms: saved 12 lines to
// kitchen.txt" on standard error.
void reportSaved(const DBEngine& engine, const std::string& path);
// The hint for OPEN name.txt ; that found no file: OPEN name ; was meant.
void hintWithoutSuffix(std::string_view name);

// How many relations bear each name, taken before an OPEN replays a file,
// so that the relations it makes again can be named afterwards.
class RelationCensus {
public:
    explicit RelationCensus(const DBEngine& engine);
    // Hints at the names that had relations before and have more now.
    void hintRecreated(const DBEngine& engine, std::string_view statement) const;

private:
    std::vector<std::string> names_;
};

// While OPEN replays a database file, the line that runs, for hints:
// "line 3 of b.txt, opened by line 5 of a.txt"; "" at the prompt.
std::string replayPlace();

}  // namespace dbms
