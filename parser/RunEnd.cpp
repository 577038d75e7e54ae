#include "parser/RunEnd.h"

#include <cstdlib>

#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Whether code on the stack catches RunEnd: a fact of the calls that run,
// as a try block is, not of an engine's run, so it is the process's.
int catchers = 0;

}  // namespace

RunEndCatcher::RunEndCatcher() { ++catchers; }

RunEndCatcher::~RunEndCatcher() { --catchers; }

int finishRun(int status, const DBEngine& engine) {
    int code = finishOutput(status);
    return code == 0 && (engine.hasFailedSave() || engine.hasRunOutOfMemory()) ? 2 : code;
}

void endRun(int status, const DBEngine& engine) {
    // The status the run ends with, standard output aside: 2 after a failed SAVE.
    if (catchers > 0) throw RunEnd(status == 0 && (engine.hasFailedSave() || engine.hasRunOutOfMemory()) ? 2 : status);
    std::exit(finishRun(status, engine));
}

void endRun(int status) {
    if (catchers > 0) throw RunEnd(status);
    std::exit(finishOutput(status));
}

}  // namespace dbms
