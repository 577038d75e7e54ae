#include "app/TerminalSession.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/Arguments.h"
#include "app/ProgressLine.h"
#include "app/Prompt.h"
#include "app/ScriptNotes.h"
#include "app/TerminalReader.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "parser/detail/LineGuard.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

#ifdef DBMS_HAVE_EDITLINE
#include "app/LineEditor.h"
#endif

namespace dbms {
namespace {

// The statement as the person typed it, for messages: without the white
// space around it, by the rule that splits tokens.
std::string trimmed(const std::string& line) {
    const auto first = std::ranges::find_if_not(line, isWhiteSpace);
    if (first == line.end()) return "";
    const auto last = std::find_if_not(line.rbegin(), line.rend(), isWhiteSpace).base();
    return {first, last};
}

// "3 statements since the last SAVE are", for the messages about work not saved.
std::string unsavedSince(const DBEngine& engine, std::size_t count) {
    const std::string_view since =
        engine.hasSaved() ? kText<Message::SinceLastSave> : kText<Message::SinceSessionBegan>;
    return count == 1 ? fillText(Message::UnsavedOne, {since})
                      : fillText(Message::UnsavedMany, {std::to_string(count), since});
}

bool lacksSemicolon(const std::string& line) {
    try {
        return !whyLineDidNotRun(line).empty();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Runs one line typed at the terminal. Ctrl-C while it runs cancels it, and
// one line on standard error says what the cancellation left.
void runTyped(const std::string& line, DBEngine& engine) {
    std::string statement;
    try {
        statement = trimmed(line);
        // Ended, and erased, before anything below says how the statement ended.
        std::optional<ProgressLine> progress;
        if (ProgressLine::wanted()) progress.emplace();
        parseLine(line, engine);
    } catch (const Interrupted& cancelled) {
        const std::string& left = cancelled.consequence();
        reportError(fillText(Message::Cancelled, {statement, left.empty() ? kText<Message::NothingChanged> : left}));
    } catch (const StoppedBeforeLine& stopped) {
        reportError(
            fillText(Message::StoppedBeforeEnding, {statement, stopped.place(), stopped.why(), stopped.consequence()}));
    } catch (const std::bad_alloc&) {
        engine.markOutOfMemory();
        reportError(kText<Message::OutOfMemory>);
    }
}

// Whether to hold back line, which would end the run; if so, says why on
// standard error. A line held back once runs when it is entered again.
// After a line that lacked its ";" (afterUnended), a line that begins no
// statement is the rest of one split over two lines, as SQL allows: the
// warning says that the line before did not run.
bool holdBack(const std::string& line, const DBEngine& engine, std::string& heldBack, std::string_view rerun,
              bool afterUnended) {
    if (line == heldBack) return false;
    try {
        std::string why = whyLineEndsRun(line, engine);
        if (why.empty()) return false;
        if (afterUnended && lineIsNoStatement(line)) why += splitStatementNote(kText<Message::LineBefore>);
        const std::size_t unsaved = unsavedStatements(engine);
        std::string lost;
        if (unsaved > 0) lost = fillText(Message::UnsavedLost, {unsavedSince(engine, unsaved)});
        reportError(hintText(Problem::WouldEndRun, {why, lost, rerun}));
    } catch (const std::bad_alloc&) {
        return false;
    }
    heldBack = line;
    return true;
}

// Before EXIT or Ctrl-D ends a session with unsaved work: says what would be
// lost and returns true, so that the session goes on; the next EXIT or Ctrl-D
// ends it (asked is then set).
bool askBeforeEnd(const DBEngine& engine, bool& asked) {
    if (asked) return false;
    const std::size_t unsaved = unsavedStatements(engine);
    if (unsaved == 0) return false;
    asked = true;
    reportError(fillText(Message::UnsavedBeforeEnd, {unsavedSince(engine, unsaved)}));
    return true;
}

// Says, before the first prompt, how the language is written and where help
// is; and, when the line editor cannot serve (editingOff says why), that
// line editing is off and how to turn it on.
void greet(std::string_view editingOff) {
    std::string greeting(kText<Message::Greeting>);
    if (!editingOff.empty()) greeting += fillText(Message::EditingOff, {editingOff});
    reportError(greeting);
}

// Reads and runs the person's lines through reader until the run ends. The
// prompt is written from the first column, so output that ends within a line
// is ended first; and the run ends on a fresh line, where the shell goes on.
template <typename Reader>
int runSession(Reader& reader, DBEngine& engine) {
    int status = 0;
    try {
        std::string line;
        std::string heldBack;
        bool asked = false;
        // Whether the last line run lacked its ";".
        bool afterUnended = false;
        for (;;) {
            if (!outputAtLineStart()) out() << '\n';
            reader.prompt();
            if (!flushOutput().ok()) break;
            // A Ctrl-C that came while a statement ran without polling is spent.
            clearInterrupt();
            const LineRead read = reader.nextLine(line);
            if (read == LineRead::End) {
                // Ctrl-D leaves the cursor after the prompt.
                out() << '\n';
                if (askBeforeEnd(engine, asked)) continue;
                break;
            }
            if (read == LineRead::Interrupted) {
                // The discarded line stays on the screen; the next prompt goes below it.
                out() << '\n';
                heldBack.clear();
                asked = false;
                continue;
            }
            if (lineExits(line)) {
                if (askBeforeEnd(engine, asked)) continue;
                runTyped(line, engine);
                continue;
            }
            asked = false;
            if (holdBack(line, engine, heldBack, Reader::rerunAdvice(), afterUnended)) {
                reader.keep(line);
                continue;
            }
            heldBack.clear();
            runTyped(line, engine);
            afterUnended = lastStatus(engine) == StatementStatus::Invalid && lacksSemicolon(line);
        }
    } catch (const RunEnd& end) {
        status = end.status();
        if (!outputAtLineStart()) out() << '\n';
    }
    return finishRun(status, engine);
}

}  // namespace

int runAtTerminal(DBEngine& engine, const std::vector<std::string>& arguments) {
    flushOutput();
    answerArguments(arguments);
    catchInterrupts();
    Session& session = sessionOf(engine);
    session.setHints(true);
    session.setStopBeforeEndingLines(true);
#ifdef DBMS_HAVE_EDITLINE
    std::unique_ptr<LineEditor> editor;
    try {
        editor = std::make_unique<LineEditor>(std::string(kPrompt), [&engine] { return engine.getRelationNames(); });
    } catch (const std::runtime_error&) {
        editor.reset();
    }
    if (editor) {
        greet("");
        return runSession(*editor, engine);
    }
    greet(kText<Message::EditlineNotLoaded>);
#else
    greet(kText<Message::EditlineNotBuilt>);
#endif
    TerminalReader reader(STDIN_FILENO);
    return runSession(reader, engine);
}

}  // namespace dbms
