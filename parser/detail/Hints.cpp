/*
 * Holds the table that pairs each problem with its message and its hint, and turns a problem and
 * its words into text. report writes the message to standard output and then calls hint, which
 * writes to standard error when the running session has hints on. Each hint also gets the notes on
 * glued tokens and split values that a LineNotesScope left in the session's scratch, so that scope
 * must be alive while the statement runs. The rest supplies words for the patterns: near names and
 * keywords by edit distance, statement forms, and lists of attributes or tokens.
 */
#include "parser/detail/Hints.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <iterator>
#include <optional>

#include "parser/Parser.h"
#include "parser/Session.h"
#include "parser/detail/CommaList.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PrintableName.h"

namespace dbms {
namespace {

// For a problem about which the statement writes nothing but the hint.
constexpr std::optional<Message> kNoMessage = std::nullopt;

// One row of the table. An empty message means that the problem has a hint and nothing else to
// write.
struct Entry {
    Problem problem;
    // The message the statement writes (or, where marked, the store), whose
    // text is in the catalogue (store/io/Messages.h).
    std::optional<Message> message;
    // {1}, {2} and so on stand for the caller's words, counted from 1. Changing their order in a
    // pattern is harmless, but changing the order of the words at a call is not.
    std::string_view hint;
};

// Every problem, in the order of the enumeration, with its message and its
// hint. The hints say what a person must change.
constexpr Entry kEntries[] = {
    {Problem::MissingSemicolon, Message::MissingSemicolon,
     "a statement ends with the token \";\" after a blank; this line ends with \"{1}\""},
    {Problem::GluedSemicolon, Message::MissingSemicolon,
     "the \";\" is glued to \"{1}\": put a blank before it, so that \";\" is a token of its own"},
    {Problem::GluedTokens, Message::MissingSemicolon,
     "{1} {2} glued to punctuation: every token, \"(\", \",\", \")\" and \";\" included, needs blanks around it"},
    {Problem::LeaveOrHelpWord, Message::MissingSemicolon,
     "\"{1}\" is not a statement: EXIT ; leaves; man dbms describes every statement"},
    {Problem::HelpWord, Message::InvalidStatement,
     "\"{1}\" is not a statement: man dbms describes the statements ({2}), and EXIT ; ends the session"},
    {Problem::LowerCaseKeyword, Message::InvalidStatement,
     "\"{1}\" is not a statement keyword (keywords are upper case: {2})"},
    {Problem::MistypedKeyword, Message::InvalidStatement, "\"{1}\" is not a statement keyword (did you mean {2}?)"},
    {Problem::UnknownWord, Message::InvalidStatement,
     "\"{1}\" is not a statement keyword ({2}), and the line is no query, which has \"<-\" as its second token "
     "(target <- R + S ;)"},
    {Problem::SemicolonAlone, Message::InvalidStatement,
     "the line holds \";\" alone: a statement begins with a keyword ({1}) or is a query (target <- R + S ;)"},
    {Problem::Incomplete, Message::Incomplete,
     "the tokens ran out before the statement was complete; {1} is written {2}"},

    {Problem::CreateTable, Message::SyntaxError1, "CREATE expects TABLE after it; found \"{1}\""},
    {Problem::CreateName, Message::SyntaxError2,
     "CREATE TABLE expects the relation name before \"(\"; found \"(\" where the name goes"},
    {Problem::CreateParenthesis, Message::SyntaxError2,
     "CREATE TABLE expects \"(\" after the relation name \"{1}\"; found \"{2}\"{3}"},
    {Problem::CreateLength, Message::CreateLength,
     "attribute {2} needs a length as a number in parentheses, as in VARCHAR(20); found \"{1}\""},
    {Problem::CreateIntegerType, Message::CreateLength,
     "the integer type is written INTEGER, in upper case; found \"{1}\" for attribute {2}"},

    {Problem::InsertInto, Message::SyntaxError1, "INSERT expects INTO after it; found \"{1}\""},
    {Problem::InsertValuesFrom, Message::SyntaxError2,
     "INSERT expects VALUES FROM ( ... ) after the relation name; found \"{1}\""},
    {Problem::InsertParenthesis, Message::SyntaxError3Then2,
     "INSERT expects \"(\" after VALUES FROM; found \"{1}\"{2}"},
    {Problem::InsertRelation, Message::NotImplemented,
     "VALUES FROM RELATION is not available; give the values as VALUES FROM ( value , ... )"},
    {Problem::InsertString, Message::InsertString,
     "the value {1} for attribute {2} ({3}) is in double quotes; INTEGER values are written without them"},
    {Problem::InsertInteger, Message::InsertInteger,
     "the value {1} for attribute {2} ({3}) needs double quotes, as in \"{1}\""},
    {Problem::InsertMissingValue, Message::InsertInteger,
     "a value is missing: \"{6}\" stands where attribute {1} ({2}) wants its value; {3} takes {4} values ({5})"},
    {Problem::InsertTooMany, Message::InsertTooMany,
     "{2} takes {1} values ({3}); found \"{4}\" where the \")\" after the last of them belongs"},
    {Problem::InsertUnclosed, Message::InsertTooMany, "the values end without \")\"{4}; {2} takes {1} values ({3})"},
    {Problem::InsertValueTaken, Message::InsertTooMany,
     "a value is missing: \")\" was taken as the value of attribute {4}, so \";\" came where \")\" belongs; "
     "{2} takes {1} values ({3})"},
    {Problem::InsertElsewhere, kNoMessage,
     "no relation is named \"{1}\" ({4}), so the values are tested against {2}, the first relation: {3}"},

    // Written by DBEngine::lookupTable.
    {Problem::ShowNotFound, Message::LookupFailure,
     "no relation is named \"{1}\" ({2}); the first relation, {3}, is shown instead"},
    {Problem::InsertNotFound, Message::LookupFailure, "no relation is named \"{1}\" ({2}); nothing is inserted"},

    {Problem::ExtraTokens, Message::SyntaxError,
     "{1} takes one name before \";\" ({2}); it runs with \"{3}\", and \"{4}\" and what follows are ignored"},
    {Problem::NameMissing, kNoMessage, "{1} needs a name before \";\" ({2}){3}"},
    {Problem::OpenWithSuffix, kNoMessage, "OPEN adds \".txt\" to the name it is given: OPEN {1} ; opens {1}.txt"},
    {Problem::OpenRecreates, kNoMessage,
     "{1} made relations that existed already: {2} (each name now has a relation more; CLOSE name ; "
     "removes every relation of a name)"},
    {Problem::Saved, kNoMessage, "saved {1} to {2}"},

    {Problem::UpdateSet, Message::SyntaxError1, "UPDATE expects SET after the relation name \"{1}\"; found \"{2}\""},
    {Problem::UpdateEquals, Message::SyntaxError2,
     "UPDATE expects \"=\" after the attribute name \"{1}\"; found \"{2}\"{3}"},
    {Problem::DeleteFrom, Message::SyntaxError, "DELETE expects FROM after it; found \"{1}\""},

    {Problem::QueryNoExpression, kNoMessage,
     "the query has no expression after \"<-\", so {1} was registered empty (no attributes, no tuples)"},
    {Problem::QueryWord, kNoMessage,
     "\"{2}\" is not evaluated by a query, so {1} was registered empty; a query is written target <- R + S ; "
     "with \"+\", \"-\" or \"*\""},
    {Problem::QueryParenthesis, kNoMessage,
     "a query does not evaluate parentheses, so {1} was registered empty; write target <- R + S ;"},
    {Problem::QueryMissingOperand, kNoMessage, "\"{2}\" names no relation ({3}), so {1} was registered empty"},
    {Problem::QueryGluedOperator, kNoMessage,
     "\"{2}\" names no relation: the operator must stand apart, as in R + S; so {1} was registered empty"},
    {Problem::QueryNoOperator, kNoMessage,
     "a query expects \"+\", \"-\" or \"*\" after {2}; found \"{3}\", so {1} was registered empty"},
    {Problem::QueryParenthesisOperand, kNoMessage,
     "a parenthesised operand is not evaluated and counts as a relation without attributes, so {1} was "
     "registered as {2}"},
    {Problem::QueryProductParenthesis, kNoMessage,
     "a parenthesised operand is not evaluated and counts as a relation without attributes, so {1} was "
     "registered with the attributes of {2} and no tuples"},
    // Written by DBEngine::setUnion and DBEngine::setDiff.
    {Problem::QueryUnionIncompatible, Message::UnionIncompatible,
     "{2} has the attributes ({3}) and {4} has ({5}): a union needs the same names in the same order, so {1} was "
     "registered as a copy of {2}"},
    {Problem::QueryDiffIncompatible, Message::DiffIncompatible,
     "{2} has the attributes ({3}) and {4} has ({5}): a difference needs the same names in the same order, so {1} "
     "was registered as a copy of {2}"},
    {Problem::QueryIgnoredTokens, kNoMessage, "a query applies one operator: \"{2}\" and what follows were ignored"},

    {Problem::WouldEndRun, kNoMessage, "{1}. Running this line ends the session with status 1{2}. {3}"},
};

// Lets entryOf use a problem's number as its index. A problem added to the enumeration without a
// row, or with its row in another place, stops the build at the assertion below.
constexpr bool entriesInOrder() {
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (static_cast<std::size_t>(kEntries[i].problem) != i) return false;
    }
    return true;
}
// One entry for each problem, at its index.
static_assert(std::size(kEntries) == kProblemCount && entriesInOrder());

// The notes for a hint: the glued tokens it does not name already, then the split value.
std::string notesFor(std::string_view hintText, const std::vector<std::string>& glued, const std::string& split);

// A number outside the table yields a row with no message and an empty hint. That row is static,
// so the reference returned stays valid.
const Entry& entryOf(Problem problem) {
    const auto index = static_cast<std::size_t>(problem);
    static constexpr Entry kNone{Problem::WouldEndRun, kNoMessage, ""};
    return index < std::size(kEntries) ? kEntries[index] : kNone;
}

// The edit distance of a and b, a transposition counting as one edit, with
// letters compared regardless of case, when it is at most limit; limit + 1
// otherwise. A path of at most limit edits keeps within limit cells of the
// diagonal, so only that band is computed: the work grows with the length
// of the words and the limit, not with the product of the lengths (a pasted
// name of a megabyte is compared in no more time than it takes to read).
std::size_t distance(std::string_view a, std::string_view b, std::size_t limit) {
    // Stands for every distance beyond the limit. Cells are capped at it, as the exact value no
    // longer matters.
    const std::size_t over = limit + 1;
    // A difference in length costs at least that many edits. Returning here also keeps the final
    // index within the band: b.size() + limit - a.size() lies between 0 and 2 * limit.
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) return over;
    auto same = [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    };
    // rows[i % 3][k] is the distance of the first i letters of a and the
    // first i + k - limit letters of b, or over.
    const std::size_t width = 2 * limit + 1;
    // Three rows are enough, because a transposition looks back two rows and nothing looks
    // further.
    std::vector<std::size_t> rows[3] = {std::vector<std::size_t>(width, over), std::vector<std::size_t>(width, over),
                                        std::vector<std::size_t>(width, over)};
    // Row 0 compares no letters of a with the first k - limit letters of b, which takes that many
    // insertions. The cells before the middle would mean a negative length and stay at over.
    for (std::size_t k = limit; k < width && k - limit <= b.size(); ++k) rows[0][k] = k - limit;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::vector<std::size_t>& row = rows[i % 3];
        const std::vector<std::size_t>& up = rows[(i - 1) % 3];
        // (i + 1) % 3 is the same row as (i - 2) % 3, without going below zero at i = 1.
        const std::vector<std::size_t>& upTwo = rows[(i + 1) % 3];
        for (std::size_t k = 0; k < width; ++k) {
            // The cell lies before the start of b or past its end. It must be written all the
            // same, since the row still holds values from three rounds ago.
            if (i + k < limit || i + k - limit > b.size()) {
                row[k] = over;
                continue;
            }
            const std::size_t j = i + k - limit;
            if (j == 0) {
                // Against an empty beginning of b, all i letters of a are deleted.
                row[k] = std::min(i, over);
                continue;
            }
            // The band moves one letter of b to the right with each row, so the same k one row up
            // is the diagonal cell: i - 1 letters of a against j - 1 of b.
            std::size_t best = up[k] + (same(a[i - 1], b[j - 1]) ? 0 : 1);
            // One row up, k + 1 stands for the same j: a letter of a is deleted. In the next test,
            // k - 1 in this row stands for j - 1: a letter of b is inserted.
            if (k + 1 < width) best = std::min(best, up[k + 1] + 1);
            if (k > 0) best = std::min(best, row[k - 1] + 1);
            // The last two letters are swapped. For "SHWO" and "SHOW" with limit 1, the cell at i
            // = 4 and j = 4 takes the 0 of "SH" against "SH" and adds 1, so the distance is 1
            // rather than the 2 of two replacements.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                best = std::min(best, upTwo[k] + 1);
            }
            row[k] = std::min(best, over);
        }
    }
    // The cell where all of a meets all of b; for words of equal length it is the middle one, at
    // index limit.
    return rows[a.size() % 3][b.size() + limit - a.size()];
}

// A word within this many edits of a name is taken for a slip of it.
std::size_t slipsAllowed(std::string_view name) { return name.size() <= 4 ? 1 : 2; }

}  // namespace

// inSession comes first because currentSession dereferences a pointer that is null outside every
// statement.
bool hintsOn() { return inSession() && currentSession().hintsOn(); }

std::optional<Message> messageOf(Problem problem) { return entryOf(problem).message; }

std::string_view hintPattern(Problem problem) { return entryOf(problem).hint; }

// Returns "" for a problem that has a hint alone.
std::string messageText(Problem problem, Words words) {
    const std::optional<Message> message = entryOf(problem).message;
    return message ? fillText(*message, words) : "";
}

std::string hintText(Problem problem, Words words) { return fillText(entryOf(problem).hint, words); }

// The message is written whether hints are on or not; hint tests that for itself. A caller
// therefore need not ask hintsOn before reporting.
void report(Problem problem, Words words) {
    if (const std::optional<Message> message = entryOf(problem).message) {
        const std::string_view text = textOf(*message);
        // A text without a placeholder is written as it stands, without building a string.
        if (text.find('{') == std::string_view::npos) {
            writeOut(text);
        } else {
            writeOut(fillText(text, words));
        }
    }
    hint(problem, words);
}

namespace {

// Calls use with the problem of diagnosis and its words, as the functions
// that take a problem and its words take them.
template <typename Use>
auto withWordsOf(const Diagnosis& diagnosis, Use use) {
    // All six words are passed, whichever the pattern uses; the highest placeholder in the table
    // is {6}, in InsertMissingValue. A pattern with a seventh would need a change here too.
    const auto& w = diagnosis.words;
    return use(diagnosis.problem, {w[0], w[1], w[2], w[3], w[4], w[5]});
}

}  // namespace

void report(const Diagnosis& diagnosis) {
    // The lambda picks the overload: the name of an overloaded function cannot be deduced as a
    // template argument.
    withWordsOf(diagnosis, [](Problem problem, Words words) { report(problem, words); });
}

void hint(const Diagnosis& diagnosis) {
    withWordsOf(diagnosis, [](Problem problem, Words words) { hint(problem, words); });
}

std::string messageText(const Diagnosis& diagnosis) {
    return withWordsOf(diagnosis, [](Problem problem, Words words) { return messageText(problem, words); });
}

std::string hintText(const Diagnosis& diagnosis) {
    return withWordsOf(diagnosis, [](Problem problem, Words words) { return hintText(problem, words); });
}

namespace {

// Needs a running session, for its scratch; the callers test hintsOn first. An empty place stands
// for a statement typed at the prompt and leaves out the "in ...: " part.
void writeHint(std::string_view place, Problem problem, Words words) {
    std::string text =
        "dbms: hint: " + (place.empty() ? "" : "in " + std::string(place) + ": ") + hintText(problem, words);
    const Session::Scratch& scratch = currentSession().scratch;
    // Added before printableName, since the notes quote the person's bytes as well.
    text += notesFor(text, scratch.lineGlued, scratch.lineSplit);
    // The tokens quoted are the person's bytes: a control byte (the escape
    // of an arrow key typed without the line editor) is shown as \xNN, as
    // in every other message, so that none reaches the terminal as a code.
    text = printableName(text);
    // On the screen the hint goes below what standard output has written,
    // also when that ends within a line.
    flushOutput();
    // The line break goes in after printableName, which would otherwise show it as an escaped
    // byte.
    if (!outputAtLineStart()) text.insert(0, 1, '\n');
    std::cerr << text << std::endl;
}

}  // namespace

void hint(Problem problem, Words words) {
    if (!hintsOn()) return;
    // The place is worked out after the test, so a session without hints does not pay for it.
    writeHint(replayPlace(), problem, words);
}

// The views returned point to literals and stay valid. A keyword that is not in the table, the
// empty one included, gets the form of a query.
std::string_view statementForm(std::string_view keyword) {
    struct Form {
        std::string_view keyword;
        std::string_view form;
    };
    static constexpr Form kForms[] = {
        {"INSERT", "INSERT INTO name VALUES FROM ( value , ... ) ;"},
        {"CREATE", "CREATE TABLE name ( attribute type , ... ) PRIMARY KEY ( attribute , ... ) ;"},
        {"DELETE", "DELETE FROM name ;"},
        {"UPDATE", "UPDATE name SET ( attribute = value , ... ) ;"},
        {"SHOW", "SHOW name ;"},
        {"EXIT", "EXIT ;"},
        {"OPEN", "OPEN name ;"},
        {"SAVE", "SAVE name ;"},
        {"CLOSE", "CLOSE name ;"},
    };
    for (const Form& form : kForms) {
        if (form.keyword == keyword) return form.form;
    }
    return "target <- R + S ; (or R - S, R * S)";
}

// Returns "" when no keyword is near enough. The limit comes from the keyword's length, not the
// word's: SHOW allows one edit and INSERT two, so "INSRT", one edit away, gives INSERT.
std::string nearestKeyword(std::string_view word) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& keyword : statementKeywords()) {
        std::size_t d = distance(word, keyword, slipsAllowed(keyword));
        // distance returns the limit plus one for a word too far away, which fails the first test.
        // A tie keeps the keyword that comes first in the list.
        if (d <= slipsAllowed(keyword) && (best.empty() || d < bestDistance)) {
            best = keyword;
            bestDistance = d;
        }
    }
    return best;
}

// Gives the close names as a question or, when none is close, the names there are. The result is a
// clause for the middle of a hint, so it starts in lower case.
std::string nearNames(const DBEngine& engine, std::string_view name) {
    std::vector<std::string> names = engine.getRelationNames();
    if (names.empty()) return "the registry is empty";
    std::sort(names.begin(), names.end());
    // Several relations may share a name; unique removes just neighbours, which is why the names
    // are sorted first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> near;
    for (const std::string& candidate : names) {
        if (distance(name, candidate, slipsAllowed(candidate)) <= slipsAllowed(candidate)) near.push_back(candidate);
    }
    const bool guessed = !near.empty();
    if (!guessed) near = names;
    constexpr std::size_t kMostNamed = 8;
    std::string text = guessed ? "did you mean " : "the relations are ";
    for (std::size_t i = 0; i < near.size() && i < kMostNamed; ++i) {
        // Guesses read "a, b or c?", while a plain list keeps its commas. With more than eight
        // names the last one is not reached, so " or " does not appear and ", ..." closes the
        // list.
        if (i > 0) text += i + 1 == near.size() && guessed ? " or " : ", ";
        text += near[i];
    }
    if (near.size() > kMostNamed) text += ", ...";
    if (guessed) text += "?";
    return text;
}

std::string gluedNote(std::string_view token, char expected) {
    // "=5" where "=" is expected gets the note, and "=" alone does not, as it is longer than one
    // character that the note is about. The text starts with "; " because it is appended to a
    // finished clause.
    if (token.size() > 1 && token.front() == expected) {
        return std::string("; the \"") + expected + "\" must stand apart, with blanks around it";
    }
    return "";
}

// The tokens are those after the keyword, with the final ";" counted. most must be at least 1, so
// that the token at position 1 exists when the report is made.
void reportExtraTokens(const TokenList& tokens, std::size_t most, std::string_view keyword) {
    if (tokens.size() > most)
        report(Problem::ExtraTokens, {keyword, statementForm(keyword), tokens.at(0), tokens.at(1)});
}

// A missing name shows as ";" being the one token left. The result says whether the hint was
// given, so that a caller can hold back a hint of its own; with hints off it is false.
bool hintNameMissing(const TokenList& tokens, std::string_view keyword, std::string_view consequence) {
    if (!hintsOn() || tokens.size() != 1 || tokens.front() != ";") return false;
    hint(Problem::NameMissing, {keyword, statementForm(keyword), consequence});
    return true;
}

std::string attributeList(const Relation& relation) {
    std::vector<std::string> attributes;
    for (const Attribute& attribute : relation.viewAttributes()) {
        attributes.push_back(attribute.getName() + " " + attribute.getTypeLine());
    }
    // The words stand in for an empty list, which would leave a gap in the sentence around it.
    return attributes.empty() ? "no attributes" : commaList(attributes);
}

}  // namespace dbms

namespace dbms {
namespace {

bool isPunctuation(char c) { return c == '(' || c == ')' || c == ',' || c == ';'; }

// A value in double quotes that the tokenizer split at a blank: its first
// token opens a quote that the next one closes. "" when there is none.
std::string splitValueNote(const TokenList& tokens) {
    const std::span<const std::string_view> all = tokens.rest();
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        std::string_view first = all[i];
        while (first.size() > 1 && first.front() == '(') first.remove_prefix(1);
        // Passes over a token that does not open a quote, or that opens and closes it itself. A
        // lone quote mark does count as opening one.
        if (first.empty() || first.front() != '"' || (first.size() > 1 && first.back() == '"')) continue;
        std::string_view last = all[i + 1];
        while (!last.empty() && isPunctuation(last.back())) last.remove_suffix(1);
        // The next token must close the quote without starting one. From ("fish and soup", the
        // stripped pieces are "fish and soup", which pass; a value split into three tokens does
        // not.
        if (last.empty() || last.back() != '"' || last.front() == '"') continue;
        // The pieces are shown without the punctuation around them, but the second token is quoted
        // whole, as the tokenizer read it. The first split value found is the one reported.
        return ". A value cannot hold a blank: " + std::string(first) + " " + std::string(last) +
               " was read as the two tokens \"" + std::string(first) + "\" and \"" + std::string(all[i + 1]) + "\"";
    }
    return "";
}

}  // namespace

// A single character is a token of its own and not glued. "(id" is glued by its first character
// and "id," by its last, while VARCHAR(20) passes because its parentheses balance; "dish)" has one
// too many and is glued.
bool isGlued(std::string_view token) {
    if (token.size() < 2) return false;
    if (isPunctuation(token.front())) return true;
    if (!isPunctuation(token.back())) return false;
    // A type such as VARCHAR(20) ends with its own ")".
    return token.back() != ')' ||
           std::count(token.begin(), token.end(), '(') != std::count(token.begin(), token.end(), ')');
}

std::string quotedList(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Three words read "a", "b" and "c", each in its quotes; two are joined by " and " alone.
        if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
        text += "\"" + words[i] + "\"";
    }
    return text;
}

// The tokens are copied into strings, so the result may outlive the list and the line it views.
std::vector<std::string> gluedTokens(const TokenList& tokens) {
    std::vector<std::string> glued;
    for (std::string_view token : tokens.rest()) {
        if (isGlued(token)) glued.emplace_back(token);
    }
    return glued;
}

namespace {

std::string notesFor(std::string_view hintText, const std::vector<std::string>& glued, const std::string& split) {
    std::vector<std::string> unnamed;
    for (const std::string& token : glued) {
        // Searched with its quotes, so that a token is not taken as named because it occurs inside
        // a longer one.
        if (hintText.find("\"" + token + "\"") == std::string_view::npos) unnamed.push_back(token);
    }
    std::string notes;
    if (!unnamed.empty()) {
        // The qualifier is needed: the parameter hintText hides the function of that name.
        notes = ". Also, " +
                dbms::hintText(Problem::GluedTokens, {quotedList(unnamed), unnamed.size() == 1 ? "is" : "are"});
    }
    // split is "" when no value was split and otherwise brings its own leading ". ".
    return notes + split;
}

}  // namespace

// Gives a line that is only looked at the same notes that writeHint takes from the scratch for one
// that runs.
std::string lineNotes(const TokenList& tokens, std::string_view hint) {
    return notesFor(hint, gluedTokens(tokens), splitValueNote(tokens));
}

void reportSaved(const DBEngine& engine, const std::string& path) {
    const std::size_t lines = engine.getSavedLines();
    // Standard output is flushed first, so that the confirmation appears below what was written
    // before it. It does not depend on hints being on.
    flushOutput();
    reportError(hintText(Problem::Saved, {std::to_string(lines) + (lines == 1 ? " line" : " lines"), path}));
}

// The name must end in the four characters of ".txt": "menu.txt" gives "menu", to which the hint
// adds the suffix again.
void hintWithoutSuffix(std::string_view name) { hint(Problem::OpenWithSuffix, {name.substr(0, name.size() - 4)}); }

// Repeated names are kept, because the later comparison counts how many relations each name has.
RelationCensus::RelationCensus(const DBEngine& engine) : names_(engine.getRelationNames()) {
    std::sort(names_.begin(), names_.end());
}

// Call it on the census taken before the statement, with the engine as it is afterwards. Names are
// reported when they existed before and have more relations now.
void RelationCensus::hintRecreated(const DBEngine& engine, std::string_view statement) const {
    std::vector<std::string> now = engine.getRelationNames();
    std::sort(now.begin(), now.end());
    // Both sorted: a name is made again when it was there and now has more relations.
    std::vector<std::string> again;
    std::size_t at = 0;
    for (std::size_t i = 0; i < now.size();) {
        std::size_t j = i;
        while (j < now.size() && now[j] == now[i]) ++j;
        while (at < names_.size() && names_[at] < now[i]) ++at;
        std::size_t k = at;
        while (k < names_.size() && names_[k] == now[i]) ++k;
        // [at, k) holds the name's entries from before and [i, j) those of now. With a, b before
        // and a, a, b, c now, a goes from one to two and is listed; b is unchanged, and c is new,
        // as k equals at.
        if (k > at && j - i > k - at) again.push_back(now[i]);
        at = k;
        i = j;
    }
    if (again.empty()) return;
    // About the statement typed, not the last line it replayed.
    if (hintsOn()) writeHint("", Problem::OpenRecreates, {statement, commaList(again)});
}

// Moves the notes of the statement around this one aside and sets those of tokens, so that lines
// replayed within an OPEN have their own. The saved notes are initialized from scratch_, so that
// member must be declared before them.
LineNotesScope::LineNotesScope(const TokenList& tokens, bool withGlued)
    : scratch_(currentSession().scratch),
      previousGlued_(std::move(scratch_.lineGlued)),
      previousSplit_(std::move(scratch_.lineSplit)) {
    // Without withGlued the list is emptied rather than left alone, since a moved-from vector
    // should not be relied on for its contents.
    scratch_.lineGlued = withGlued ? gluedTokens(tokens) : std::vector<std::string>();
    scratch_.lineSplit = splitValueNote(tokens);
}

// Hands the outer statement its notes back, also when an exception ends the inner one. Scopes must
// end in the reverse order of their beginning, and the session must outlive them.
LineNotesScope::~LineNotesScope() {
    scratch_.lineGlued = std::move(previousGlued_);
    scratch_.lineSplit = std::move(previousSplit_);
}

}  // namespace dbms
