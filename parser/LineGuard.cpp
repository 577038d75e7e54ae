/*
 * Stops a replay by throwing ahead of a line that would end the run, before that line has any
 * effect.
 */
#include "parser/LineGuard.h"

#include "parser/Parser.h"
#include "parser/ReplayGuard.h"
#include "parser/Session.h"

namespace dbms {

void stopIfEndingLine(std::string_view line, std::size_t number, const DBEngine& engine) {
    // EXIT needs its own test, because whyLineEndsRun gives "" for commands other than INSERT.
    std::string why = lineExits(line) ? "EXIT ends the session" : whyLineEndsRun(line, engine);
    if (why.empty()) return;
    std::string before = number <= 1   ? "nothing of the file was replayed"
                         : number == 2 ? "the line before it keeps its effects"
                                       : "the " + std::to_string(number - 1) + " lines before it keep their effects";
    throw StoppedBeforeLine(currentSession().replayGuard().place(), std::move(why), std::move(before));
}

}  // namespace dbms
