#include "parser/RunEnd.h"

#include <cstdlib>

#include "store/io/Output.h"

namespace dbms {
namespace {

int catchers = 0;

}  // namespace

RunEndCatcher::RunEndCatcher() { ++catchers; }

RunEndCatcher::~RunEndCatcher() { --catchers; }

void endRun(int status) {
    if (catchers > 0) throw RunEnd(status);
    std::exit(finishOutput(status));
}

}  // namespace dbms
