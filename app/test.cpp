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
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/LineReader.h"
#include "store/io/Output.h"

#ifdef DBMS_HAVE_EDITLINE
#include <memory>
#include <stdexcept>

#include "app/LineEditor.h"
#endif

namespace {

const char* const kPrompt = "Enter DBMS Commands: ";

// Flushes standard output; the exit status to end with: 2 instead of 0 when
// standard output cannot be written or a SAVE of the run failed, so that a
// script can tell that its work was not saved.
int finish(int status, const dbms::DBEngine& engine) {
    int code = dbms::finishOutput(status);
    return code == 0 && engine.hasFailedSave() ? 2 : code;
}

// Reads every input that is not a terminal, writing the prompt itself.
int runPlain(dbms::DBEngine& engine) {
    bool outputFailed = false;
    // Output is written only when the program may have to wait for input.
    dbms::LineReader input(STDIN_FILENO, [&] { outputFailed = !dbms::flushOutput(); });
    try {
        dbms::writeOut(kPrompt);
        std::string_view line;
        while (input.nextLine(line)) {
            if (outputFailed) break;
            // Handed over as it is, not copied: a copy made here could run out of
            // memory outside parse, and the line's room serves the next line.
            dbms::parseLine(line, engine);
            dbms::writeOut(kPrompt);
        }
    } catch (const dbms::RunEnd& end) {
        return finish(end.status(), engine);
    }
    if (input.error() != 0) {
        // Not the end of the input: what was left of it could not be read.
        dbms::reportError(std::string("cannot read standard input: ") + std::strerror(input.error()));
        dbms::finishOutput(2);
        return 2;
    }
    return finish(0, engine);
}

#ifdef DBMS_HAVE_EDITLINE
// Reads a person's lines at a terminal. The editor writes the prompt, from
// the first column, so output that ends within a line is ended first; and the
// run ends on a fresh line, where the person's shell goes on.
int runAtTerminal(dbms::DBEngine& engine) {
    std::unique_ptr<dbms::LineEditor> editor;
    try {
        editor = std::make_unique<dbms::LineEditor>(kPrompt, [&engine] { return engine.getRelationNames(); });
    } catch (const std::runtime_error&) {
        return runPlain(engine);
    }
    int status = 0;
    try {
        std::string line;
        for (;;) {
            if (!dbms::outputAtLineStart()) dbms::out() << '\n';
            if (!dbms::flushOutput() || !editor->nextLine(line)) break;
            dbms::parseLine(line, engine);
        }
        // Ctrl-D leaves the cursor after the prompt.
        dbms::out() << '\n';
    } catch (const dbms::RunEnd& end) {
        status = end.status();
        if (!dbms::outputAtLineStart()) dbms::out() << '\n';
    }
    return finish(status, engine);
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
