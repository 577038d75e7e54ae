#include "app/TerminalSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "app/Prompt.h"
#include "app/TerminalReader.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "parser/detail/LineGuard.h"
#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"

#ifdef DBMS_HAVE_EDITLINE
#include "app/LineEditor.h"
#endif

namespace dbms {
namespace {

// The statement as the person typed it, for messages: without the blanks around it.
std::string trimmed(const std::string& line) {
    const char* blanks = " \t\r";
    std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// "3 statements since the last SAVE are", for the messages about work not saved.
std::string unsavedSince(const DBEngine& engine, std::size_t count) {
    const std::string_view since =
        engine.hasSaved() ? kText<Message::SinceLastSave> : kText<Message::SinceSessionBegan>;
    return count == 1 ? fillText(Message::UnsavedOne, {since})
                      : fillText(Message::UnsavedMany, {std::to_string(count), since});
}

// Runs one line typed at the terminal. Ctrl-C while it runs cancels it, and
// one line on standard error says what the cancellation left.
void runTyped(const std::string& line, DBEngine& engine) {
    std::string statement;
    try {
        statement = trimmed(line);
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
bool holdBack(const std::string& line, const DBEngine& engine, std::string& heldBack, std::string_view rerun) {
    if (line == heldBack) return false;
    try {
        const std::string why = whyLineEndsRun(line, engine);
        if (why.empty()) return false;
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

bool isDatabaseFile(const std::string& path) {
    struct stat status {};
    return statPath(path, status) && S_ISREG(status.st_mode);
}

// Says, before the first prompt, how the language is written and where help
// is; and that the arguments are ignored, with what each may have meant.
void greet(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        std::string named;
        for (const std::string& argument : arguments) named += (named.empty() ? "" : " ") + argument;
        reportError(fillText(Message::ArgumentsIgnored, {named}));
        for (const std::string& argument : arguments) {
            std::string name = argument.ends_with(".txt") ? argument.substr(0, argument.size() - 4) : argument;
            if (!name.empty() && isDatabaseFile(name + ".txt"))
                reportError(fillText(Message::DatabaseFileArgument, {name}));
        }
    }
    reportError(std::string(kText<Message::Greeting>));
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
            if (holdBack(line, engine, heldBack, Reader::rerunAdvice())) {
                reader.keep(line);
                continue;
            }
            heldBack.clear();
            runTyped(line, engine);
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
    greet(arguments);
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
    if (editor) return runSession(*editor, engine);
#endif
    TerminalReader reader(STDIN_FILENO);
    return runSession(reader, engine);
}

}  // namespace dbms
