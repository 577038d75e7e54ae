// The dbms program: builds the demonstration relations, then reads one
// statement a line from standard input until end of input or EXIT. When both
// standard input and standard output are terminals (and editline was found at
// build time) lines are read through the line editor; any other input is read
// by the plain line reader, and the output is then the same in either build.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "app/DemoTables.h"
#include "parser/Hints.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/Interrupt.h"
#include "store/io/LineReader.h"
#include "store/io/Output.h"

#ifdef DBMS_HAVE_EDITLINE
#include <memory>
#include <new>
#include <stdexcept>

#include "app/LineEditor.h"
#endif

namespace {

const char* const kPrompt = "Enter DBMS Commands: ";

// Reads every input that is not a terminal, writing the prompt itself.
int runPlain(dbms::DBEngine& engine) {
    bool outputFailed = false;
    // Output is written only when the program may have to wait for input.
    dbms::LineReader input(STDIN_FILENO, [&] { outputFailed = !dbms::flushOutput(); });
    // A script that saves itself goes on with the statements it held.
    const dbms::StatementInput statementsFrom(input, STDIN_FILENO);
    try {
        dbms::writeOut(kPrompt);
        std::string_view line;
        while (input.nextLine(line)) {
            if (outputFailed) break;
            // A line too long to hold is a statement that did not run.
            if (input.skippedLines() != 0) engine.markOutOfMemory();
            // Handed over as it is, not copied: a copy made here could run out of
            // memory outside parse, and the line's room serves the next line.
            dbms::parseLine(line, engine);
            dbms::writeOut(kPrompt);
        }
    } catch (const dbms::RunEnd& end) {
        return dbms::finishRun(end.status(), engine);
    }
    if (input.skippedLines() != 0) engine.markOutOfMemory();
    if (input.error() != 0) {
        // Not the end of the input: what was left of it could not be read.
        dbms::reportError(std::string("cannot read standard input: ") + std::strerror(input.error()));
        dbms::finishOutput(2);
        return 2;
    }
    return dbms::finishRun(0, engine);
}

#ifdef DBMS_HAVE_EDITLINE
// The statement as the person typed it, for messages: without the blanks around it.
std::string trimmed(const std::string& line) {
    const char* blanks = " \t\r";
    std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// Runs one line typed at the terminal. Ctrl-C while it runs cancels it, and
// one line on standard error says what the cancellation left.
void runTyped(const std::string& line, dbms::DBEngine& engine) {
    std::string statement;
    try {
        statement = trimmed(line);
        dbms::parseLine(line, engine);
    } catch (const dbms::Interrupted& cancelled) {
        const std::string& left = cancelled.consequence();
        dbms::reportError("cancelled \"" + statement + "\": " + (left.empty() ? "nothing was changed" : left));
    } catch (const std::bad_alloc&) {
        engine.markOutOfMemory();
        dbms::reportError("not enough memory to carry out the statement; nothing was changed");
    }
}

// Whether to hold back line, which would end the run while there is unsaved
// work; if so, says why on standard error. A line held back once runs when
// it is entered again unchanged.
bool holdBack(const std::string& line, const dbms::DBEngine& engine, std::string& heldBack) {
    if (line == heldBack) return false;
    try {
        const std::string why = dbms::whyLineEndsRun(line, engine);
        if (why.empty()) return false;
        const std::size_t unsaved = dbms::unsavedStatements(engine);
        if (unsaved == 0) return false;
        std::string statements = std::to_string(unsaved) + (unsaved == 1 ? " statement" : " statements");
        dbms::reportError(dbms::hintText(dbms::Problem::WouldEndRun,
                                         {why, statements, engine.hasSaved() ? "the last SAVE" : "the session began",
                                          unsaved == 1 ? "is" : "are"}));
    } catch (const std::bad_alloc&) {
        return false;
    }
    heldBack = line;
    return true;
}

// Reads a person's lines at a terminal. The editor writes the prompt, from
// the first column, so output that ends within a line is ended first; and the
// run ends on a fresh line, where the person's shell goes on. Ctrl-C discards
// the line being typed, or cancels the statement that runs; it never ends the run.
int runAtTerminal(dbms::DBEngine& engine) {
    std::unique_ptr<dbms::LineEditor> editor;
    try {
        editor = std::make_unique<dbms::LineEditor>(kPrompt, [&engine] { return engine.getRelationNames(); });
    } catch (const std::runtime_error&) {
        return runPlain(engine);
    }
    dbms::catchInterrupts();
    dbms::setHints(true);
    int status = 0;
    try {
        std::string line;
        std::string heldBack;
        for (;;) {
            if (!dbms::outputAtLineStart()) dbms::out() << '\n';
            if (!dbms::flushOutput()) break;
            // A Ctrl-C that came while a statement ran without polling is spent.
            dbms::clearInterrupt();
            dbms::LineEditor::Read read = editor->nextLine(line);
            if (read == dbms::LineEditor::Read::End) break;
            if (read == dbms::LineEditor::Read::Interrupted) {
                // The discarded line stays on the screen; the next prompt goes below it.
                dbms::out() << '\n';
                heldBack.clear();
                continue;
            }
            if (holdBack(line, engine, heldBack)) {
                editor->keep(line);
                continue;
            }
            heldBack.clear();
            runTyped(line, engine);
        }
        // Ctrl-D leaves the cursor after the prompt.
        dbms::out() << '\n';
    } catch (const dbms::RunEnd& end) {
        status = end.status();
        if (!dbms::outputAtLineStart()) dbms::out() << '\n';
    }
    return dbms::finishRun(status, engine);
}
#endif

}  // namespace

int main() {
    // A reader that has gone away (dbms < script | head) ends the run quietly.
    std::signal(SIGPIPE, SIG_DFL);
    // A file-size limit (ulimit -f) makes a write fail, as a full disk does,
    // rather than end the run.
    std::signal(SIGXFSZ, SIG_IGN);

    dbms::DBEngine engine;
    dbms::buildDemoTables(engine);
    // The prompt loops catch the end of the run and end with its status.
    dbms::RunEndCatcher catchesRunEnd;

#ifdef DBMS_HAVE_EDITLINE
    if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) return runAtTerminal(engine);
#endif
    return runPlain(engine);
}
