#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dbms {

// Every text the program writes to say something: the messages, echoes,
// prompt and rulers of standard output, and the diagnostics that follow
// "dbms: " on standard error. The texts are the system's own and stay exactly
// as they are. A text with variable parts holds the placeholders {1} to {9},
// filled in order by the words given to fillText() or one of the builders
// below. The hints that explain a message at a terminal are keyed to these
// identifiers in the table of parser/detail/Hints.cpp.
//
// Here, at the bottom of the layers, so that the output layer, the store,
// the parser and the program all reach one table.
enum class Message {
    // The dispatcher, on standard output.
    CommandEcho,
    QueryEcho,
    MissingSemicolon,
    InvalidStatement,
    Incomplete,
    TokenListHead,
    // The statements.
    SyntaxError,
    SyntaxError1,
    SyntaxError2,
    SyntaxError3Then2,
    CreateLength,
    NotImplemented,
    InsertString,
    InsertInteger,
    InsertTooMany,
    ValuesShouldBe,
    OpenItself,
    // The store.
    LookupFailure,
    UnionIncompatible,
    DiffIncompatible,
    RenameCount,
    RenameMissing,
    SizeMismatch,
    AttributesMismatch,
    OutOfBounds,
    NoSuchAttribute,
    RelationRuler,
    AttributeRuler,
    // The prompt loop.
    Prompt,
    // Standard error, after "dbms: ".
    WriteFailed,
    ReadInputFailed,
    OpenFailed,
    ReadFailed,
    OpenUnwrittenSave,
    SaveFailed,
    SavedNotDurable,
    LineTooLong,
    LineOutOfMemory,
    RestNotRead,
    OutOfMemory,
    OutOfMemoryInReplay,
    NoLineReplayedBefore,
    LineReplayedBeforeKept,
    LinesReplayedBeforeKept,
    OutOfMemoryAfterReplay,
    LineReplayedKept,
    LinesReplayedKept,
    OutOfMemoryEndsRun,
    ReplayPlace,
    ReplayPlaceOpenedBy,
    ScriptLine,
    ScriptLineOpenedBy,
    RunEndsHere,
    LineDidNotRun,
    SplitStatement,
    LineBefore,
    ArgumentsIgnored,
    DatabaseFileArgument,
    // At a terminal only.
    Greeting,
    EditingOff,
    EditlineNotBuilt,
    EditlineNotLoaded,
    Cancelled,
    NothingChanged,
    StoppedBeforeEnding,
    ExitEndsSession,
    NothingOfFileReplayed,
    NothingBeforeReplayed,
    LineBeforeKept,
    LinesBeforeKept,
    SaveLeftAsItWas,
    SaveNotWritten,
    OpenStoppedBeforeFirst,
    OpenStoppedAfter,
    LineCancelled,
    InnerConsequence,
    UnsavedOne,
    UnsavedMany,
    SinceLastSave,
    SinceSessionBegan,
    UnsavedLost,
    UnsavedBeforeEnd,
    ProgressCounted,
    ProgressComparing,
    ProgressSaving,
    RerunTyped,
    // The last: kMessageCount counts up to it.
    RerunEdited,
};

struct MessageEntry {
    Message id;
    std::string_view text;
};

// In the order of the enumeration, which a check below holds.
inline constexpr MessageEntry kMessages[] = {
    {Message::CommandEcho, "\nPassing the following arguments to dbEngine: \nCommand: {1}\n"},
    {Message::QueryEcho, "Passing query to dbEngine.\n"},
    {Message::MissingSemicolon, "ERROR! missing semicolon \n"},
    {Message::InvalidStatement, "Not a valid command or query.\n"},
    {Message::Incomplete, "Syntax error! The statement ends before it is complete.\n"},
    {Message::TokenListHead, "TokenList: \n"},

    {Message::SyntaxError, "Syntax error!\n"},
    {Message::SyntaxError1, "Syntax error! 1\n"},
    {Message::SyntaxError2, "Syntax error! 2\n"},
    {Message::SyntaxError3Then2, "Syntax error! 3\nSyntax error! 2\n"},
    {Message::CreateLength, "Failure to create: the declared length in {1} cannot be read.\n"},
    {Message::NotImplemented, "Not yet implemented.\n"},
    {Message::InsertString, "Incorrect type matching. Tried to insert string.\n"},
    {Message::InsertInteger, "Incorrect type matching. Tried to insert integer.\n"},
    // No line end: the type listing follows on the same line.
    {Message::InsertTooMany, "Too many values trying to be inserted. Only insert {1} values."},
    {Message::ValuesShouldBe, "The values should be: "},
    {Message::OpenItself, "Failure to open: {1} opens itself again, directly or through other files.\n"},

    // No line end: what follows the failed lookup writes one.
    {Message::LookupFailure, "FAILURE TO FIND: could not locate a Relation with this name."},
    {Message::UnionIncompatible,
     "Failure to union: the relations are not union-compatible.\nreturning the first relation.\n"},
    {Message::DiffIncompatible,
     "Failure to diff: the relations are not union-compatible.\nreturning the first relation.\n"},
    {Message::RenameCount, "FAILURE TO RENAME: number of attributes do not match.\n"},
    {Message::RenameMissing, "FAILURE TO RENAME: the attributes to be renamed do not exist in the relation.\n"},
    {Message::SizeMismatch, "Failure to insert: the sizes do not match."},
    {Message::AttributesMismatch, "Failure to insert: the attributes do not match."},
    {Message::OutOfBounds, "Failure to delete: the requested index is out of bounds.\n"},
    {Message::NoSuchAttribute, "Failure to return: the requested attribute does not exist."},
    {Message::RelationRuler, "--------------------------\n"},
    {Message::AttributeRuler, "-------------\n"},

    {Message::Prompt, "Enter DBMS Commands: "},

    {Message::WriteFailed, "cannot write standard output: {1}"},
    {Message::ReadInputFailed, "cannot read standard input: {1}"},
    {Message::OpenFailed, "cannot open {1}: {2}"},
    {Message::ReadFailed, "cannot read {1}: {2}"},
    // Only where SAVE writes nothing (dbms-file check).
    {Message::OpenUnwrittenSave,
     "cannot tell what OPEN replays from {1}: a SAVE before it would have written the file, and here SAVE writes "
     "nothing"},
    {Message::SaveFailed, "cannot save {1}: {2}"},
    {Message::SavedNotDurable, "saved {1}, but it may not be on the disk yet: {2}"},
    // {3} is RestNotRead or nothing.
    {Message::LineTooLong, "{1} holds a line longer than {2} bytes, more than any statement needs; it was skipped{3}"},
    {Message::LineOutOfMemory, "not enough memory to hold a line of the input; it was skipped{1}"},
    {Message::RestNotRead, ", and the rest of {1} with it"},
    {Message::OutOfMemory, "not enough memory to carry out the statement; nothing was changed"},
    // {2} is one of the three that follow it.
    {Message::OutOfMemoryInReplay,
     "not enough memory to carry out {1}, which changed nothing; {2}, and the replay goes on"},
    {Message::NoLineReplayedBefore, "no line was replayed before it"},
    {Message::LineReplayedBeforeKept, "the line replayed before it keeps its effects"},
    {Message::LinesReplayedBeforeKept, "the {1} lines replayed before it keep their effects"},
    // {1} is one of the two that follow it.
    {Message::OutOfMemoryAfterReplay, "not enough memory to carry out the statement; {1}"},
    {Message::LineReplayedKept, "the line it replayed keeps its effects"},
    {Message::LinesReplayedKept, "the {1} lines it replayed keep their effects"},
    // Memory ran out outside a statement: at start, or reading the input.
    {Message::OutOfMemoryEndsRun, "not enough memory to go on; the run ends here"},
    // Where OPEN's replay is: the innermost file first, then each that opened it.
    {Message::ReplayPlace, "line {1} of {2}"},
    {Message::ReplayPlaceOpenedBy, ", opened by line {1} of {2}"},
    // Where a line of a script is: on standard input, or in a file that a
    // line of standard input opened ({1} is ReplayPlace and what follows it).
    {Message::ScriptLine, "line {1}"},
    {Message::ScriptLineOpenedBy, "{1}, opened by line {2}"},
    // Off the terminal, the line that ends the run and the line that did not
    // run: {1} is ScriptLine or ScriptLineOpenedBy, {2} why, as the hint says.
    {Message::RunEndsHere, "{1}: {2}; the run ends here (status 1)"},
    {Message::LineDidNotRun, "{1} did not run: {2}"},
    // After a line without its ";": {1} is LineBefore, or ScriptLine.
    {Message::SplitStatement, "A statement fits on one line: {1} did not run, for it lacks its final \";\""},
    {Message::LineBefore, "the line before"},
    {Message::ArgumentsIgnored,
     "arguments are ignored ({1}): dbms reads statements as they are typed, and man dbms describes them"},
    {Message::DatabaseFileArgument, "{1}.txt is a database file: OPEN {1} ; opens it"},

    {Message::Greeting,
     "every statement ends with \" ;\", each token apart (SHOW Food ;); EXIT ; or Ctrl-D leaves; "
     "man dbms describes every statement"},
    // Follows the greeting when the line editor cannot serve: {1} is one of the two that follow it.
    {Message::EditingOff, "; line editing is off: {1}"},
    {Message::EditlineNotBuilt, "this dbms was built without editline (install libedit-dev, then build it again)"},
    {Message::EditlineNotLoaded, "the editline library cannot be loaded (install libedit2)"},
    // {2} is what the cancellation left, or NothingChanged.
    {Message::Cancelled, "cancelled \"{1}\": {2}"},
    {Message::NothingChanged, "nothing was changed"},
    // {3} is why the line would end the session; {4}, what the lines before it left.
    {Message::StoppedBeforeEnding, "\"{1}\" stopped before {2}, which would end the session: {3}; {4}"},
    {Message::ExitEndsSession, "EXIT ends the session"},
    {Message::NothingOfFileReplayed, "nothing of the file was replayed"},
    {Message::NothingBeforeReplayed, "nothing before it was replayed"},
    {Message::LineBeforeKept, "the line before it keeps its effects"},
    {Message::LinesBeforeKept, "the {1} lines before it keep their effects"},
    // What a cancelled SAVE or OPEN left.
    {Message::SaveLeftAsItWas, "{1} is as it was"},
    {Message::SaveNotWritten, "{1} was not written"},
    {Message::OpenStoppedBeforeFirst, "OPEN stopped before line 1 of {1}; nothing was replayed"},
    {Message::OpenStoppedAfter, "OPEN stopped after line {1} of {2}; the lines replayed keep their effects"},
    // {3} is InnerConsequence or nothing; {4}, what the lines before it left.
    {Message::LineCancelled, "line {1} of {2} was cancelled{3}; {4}"},
    {Message::InnerConsequence, " ({1})"},
    // The work a session would lose: {1} is SinceLastSave or SinceSessionBegan.
    {Message::UnsavedOne, "1 statement since {1} is"},
    {Message::UnsavedMany, "{1} statements since {2} are"},
    {Message::SinceLastSave, "the last SAVE"},
    {Message::SinceSessionBegan, "the session began"},
    {Message::UnsavedLost, ", and {1} lost"},
    {Message::UnsavedBeforeEnd, "{1} not saved (SAVE name ; saves them); EXIT ; or Ctrl-D again ends the session"},
    // The line drawn while a long statement runs: {1} is the work ("product",
    // "union", "difference"), {2} and {3} what is done of the total, {4} the percentage.
    {Message::ProgressCounted, "{1}: {2} of {3} tuples ({4}%); Ctrl-C cancels"},
    {Message::ProgressComparing, "{1}: comparing the tuples of the operands; Ctrl-C cancels"},
    {Message::ProgressSaving, "SAVE: {1} of {2} bytes written ({3}%); Ctrl-C cancels"},
    // How a line held back is run again, without and with the line editor.
    {Message::RerunTyped, "Press Enter on the empty line to run it as it is, or type it corrected."},
    {Message::RerunEdited, "Press Enter again to run it as it is, or edit it."},
};

inline constexpr std::size_t kMessageCount = std::size(kMessages);

// Whether every row of kMessages stands at the index of its identifier, so
// that textOf() is an index rather than a search.
constexpr bool messagesInOrder() {
    for (std::size_t i = 0; i < kMessageCount; ++i) {
        if (static_cast<std::size_t>(kMessages[i].id) != i) return false;
    }
    return true;
}
static_assert(kMessageCount == static_cast<std::size_t>(Message::RerunEdited) + 1 && messagesInOrder(),
              "kMessages lists every message once, in the order of the enumeration");

// The text of a message, placeholders unfilled. With a constant identifier it
// is a constant: a writer of a fixed text pays for no lookup.
constexpr std::string_view textOf(Message id) { return kMessages[static_cast<std::size_t>(id)].text; }

// The text of a message as a constant of known size, for the hot paths.
template <Message kId>
inline constexpr std::string_view kText = textOf(kId);

using Words = std::initializer_list<std::string_view>;

// Fills the placeholders {1} to {9} of pattern with words, in order (a
// placeholder without a word becomes empty), into to when it is not null;
// returns the length of the result either way. Usable at compile time.
constexpr std::size_t fillTo(std::string_view pattern, Words words, char* to) {
    std::size_t length = 0;
    auto put = [&](std::string_view piece) {
        if (to != nullptr) {
            for (char c : piece) to[length++] = c;
        } else {
            length += piece.size();
        }
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == '}') {
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (index < words.size()) put(*(words.begin() + index));
            i += 2;
        } else {
            put(pattern.substr(i, 1));
        }
    }
    return length;
}

inline std::string fillText(std::string_view pattern, Words words) {
    std::string filled(fillTo(pattern, words, nullptr), '\0');
    fillTo(pattern, words, filled.data());
    return filled;
}

// The text of a message with its placeholders filled.
inline std::string fillText(Message id, Words words) { return fillText(textOf(id), words); }

// A text made at compile time, for a message filled with fixed words.
template <std::size_t kSize>
struct FixedText {
    std::array<char, kSize> bytes{};
    constexpr std::string_view view() const { return {bytes.data(), kSize}; }
};

template <std::size_t kSize>
constexpr FixedText<kSize> fixedText(Message id, Words words) {
    FixedText<kSize> text;
    fillTo(textOf(id), words, text.bytes.data());
    return text;
}

// The command echo of INSERT, which nearly every line of a large input
// writes: made once, at compile time, and written as one copy of known size.
inline constexpr auto kInsertEchoText =
    fixedText<fillTo(textOf(Message::CommandEcho), {"INSERT"}, nullptr)>(Message::CommandEcho, {"INSERT"});

}  // namespace dbms
