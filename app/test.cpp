// The dbms program: builds the demonstration relations, then reads one
// statement a line from standard input until end of input or EXIT.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "app/DemoTables.h"
#include "parser/LineReader.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/Output.h"

namespace {

// Flushes standard output; the exit status to end with when it cannot be written.
int finish(int status) {
    if (!dbms::flushOutput()) {
        dbms::reportError(std::string("cannot write standard output: ") + std::strerror(dbms::outputErrorNumber()));
        return 2;
    }
    return status;
}

}  // namespace

int main() {
    // A reader that has gone away (dbms < script | head) ends the run quietly.
    std::signal(SIGPIPE, SIG_DFL);

    dbms::DBEngine engine;
    dbms::buildDemoTables(engine);

    const char* const prompt = "Enter DBMS Commands: ";
    bool outputFailed = false;
    // Output is written only when the program may have to wait for input.
    dbms::LineReader input(STDIN_FILENO, [&] { outputFailed = !dbms::flushOutput(); });
    try {
        dbms::out() << prompt;
        std::string line;
        while (input.nextLine(line)) {
            if (outputFailed) break;
            dbms::parse(line, engine);
            dbms::out() << prompt;
        }
    } catch (const dbms::RunEnd& end) {
        return finish(end.status());
    }
    return finish(0);
}
