// The dbms program: builds the demonstration relations, then reads one
// statement a line from standard input until end of input or EXIT. When both
// standard input and standard output are terminals the session is the
// terminal's (app/TerminalSession.h); any other input is read by the plain
// line reader, and the output is then the same in either build. Standard
// error says which line ended a script, and which lines did not run
// (app/ScriptNotes.h).
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/Arguments.h"
#include "app/DemoTables.h"
#include "app/Prompt.h"
#include "app/ScriptNotes.h"
#include "app/TerminalSession.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "store/DBEngine.h"
#include "store/io/Interrupt.h"
#include "store/io/LineReader.h"
#include "store/io/MachineMemory.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace {

// Thrown when standard output cannot be written as the program is about to
// wait for input: the run ends then, not once the next line has come.
struct OutputFailed : std::exception {};

// Reads every input that is not a terminal, writing the prompt itself.
int runPlain(dbms::DBEngine& engine, dbms::Session& session) {
    // Output is written only when the program may have to wait for input.
    dbms::LineReader input(STDIN_FILENO, [] {
        if (!dbms::flushOutput().ok()) throw OutputFailed();
    });
    // A script that saves itself goes on with the statements it held.
    const dbms::StatementInput statementsFrom(input, STDIN_FILENO, session);
    // What standard error says about the lines, which are numbered for it.
    dbms::ScriptNotes notes(engine, session);
    std::size_t linesRead = 0;
    const auto number = [&] { return linesRead + input.skippedLines(); };
    try {
        dbms::writeOut(dbms::kPrompt);
        std::string_view line;
        // Each line is read straight into the command history's room for it.
        while (input.nextLine(line, engine.lineRoom())) {
            // A line too long to hold is a statement that did not run.
            if (input.skippedLines() != 0) engine.markOutOfMemory();
            ++linesRead;
            // Handed over as it is, not copied: a copy made here could run out of
            // memory outside parse, and the line's room serves the next line. The
            // history takes a line already in its room without a copy.
            dbms::parseLine(line, engine, session);
            notes.afterLine(session, line, number);
            dbms::writeOut(dbms::kPrompt);
        }
    } catch (const dbms::RunEnd& end) {
        notes.atRunEnd(number(), end.status());
        return dbms::finishRun(end.status(), engine);
    } catch (const OutputFailed&) {
        // finishRun says that standard output cannot be written, and ends with 2.
        return dbms::finishRun(0, engine);
    }
    if (input.skippedLines() != 0) engine.markOutOfMemory();
    if (!input.status().ok()) {
        // Not the end of the input: what was left of it could not be read.
        dbms::reportError(dbms::fillText(dbms::Message::ReadInputFailed, {input.status().reason()}));
        dbms::finishOutput(2);
        return 2;
    }
    return dbms::finishRun(0, engine);
}

// The program after the signals are set.
int runProgram(int argc, char** argv) {
    // Memory is the run's one limit: what the process may really use, less a reserve.
    dbms::limitMemoryToMachine();

    dbms::DBEngine engine;
    // The program writes standard output itself before it waits for input,
    // and so in large blocks: no call of the libraries writes it out.
    const dbms::OutputOwner ownsOutput;
    // The run's state, handed with the engine to every statement.
    dbms::Session session;
    dbms::buildDemoTables(engine);
    // The prompt loops catch the end of the run and end with its status.
    dbms::RunEndCatcher catchesRunEnd;

    // Ignored, as in every run; standard error says so, at a terminal and off it.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) return dbms::runAtTerminal(engine, session, arguments);
    dbms::answerArguments(arguments);
    return runPlain(engine, session);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that has gone away (dbms < script | head) ends the run quietly.
    std::signal(SIGPIPE, SIG_DFL);
    // A file-size limit (ulimit -f) makes a write fail, as a full disk does,
    // rather than end the run.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return runProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside a statement, which says so itself: at start,
        // or while the input was read. Said without allocating.
        dbms::reportError(dbms::kText<dbms::Message::OutOfMemoryEndsRun>);
        return dbms::finishOutput(2);
    }
}
