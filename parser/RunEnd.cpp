#include "parser/RunEnd.h"

#include <cstdlib>

#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

int catchers = 0;

}  // namespace

RunEndCatcher::RunEndCatcher() { ++catchers; }

RunEndCatcher::~RunEndCatcher() { --catchers; }

int finishRun(int status, const DBEngine& engine) {
    int code = finishOutput(status);
    return code == 0 && (engine.hasFailedSave() || engine.hasRunOutOfMemory()) ? 2 : code;
}

void endRun(int status, const DBEngine& engine) {
    if (catchers > 0) throw RunEnd(status);
    std::exit(finishRun(status, engine));
}

void endRun(int status) {
    if (catchers > 0) throw RunEnd(status);
    std::exit(finishOutput(status));
}

}  // namespace dbms
