#pragma once

#include <cstddef>
#include <string>

#include "app/StatusLine.h"

namespace dbms {

// While a statement typed at a terminal runs, and standard error is a
// terminal too: once the statement has run about a second, and while a long
// phase of work (a product, union or difference, a SAVE) goes on, one line
// (app/StatusLine) says how far it has come, from the engine's counters
// (store/io/Progress.h), and that Ctrl-C cancels. The engine erases it when
// the phase ends, before the statement writes anything more.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    static bool wanted() { return StatusLine::canDraw(); }

private:
    static void onPhaseEnd();
    StatusLine line_;
};

// The text of the line for the engine's counters as they are now, "" when
// no long work goes on.
std::string progressText();

}  // namespace dbms
