#include "parser/RunEnd.h"

#include <cstdlib>

#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Whether code on the stack catches RunEnd: a fact of the calls that run,
// as a try block is, not of an engine's run, so it is the process's.
int catchers = 0;

// The status a run ends with, standard output aside: status, or 2 for a run
// that would end with 0 but failed a SAVE or ran out of memory.
int endingStatus(int status, const DBEngine& engine) {
    return status == 0 && (engine.hasFailedSave() || engine.hasRunOutOfMemory()) ? 2 : status;
}

}  // namespace

RunEndCatcher::RunEndCatcher() { ++catchers; }

RunEndCatcher::~RunEndCatcher() { --catchers; }

int finishRun(int status, const DBEngine& engine) { return finishOutput(endingStatus(status, engine)); }

void endRun(int status, const DBEngine& engine) {
    if (catchers > 0) throw RunEnd(endingStatus(status, engine));
    std::exit(finishRun(status, engine));
}

void endRun(int status) {
    if (catchers > 0) throw RunEnd(status);
    std::exit(finishOutput(status));
}

}  // namespace dbms
