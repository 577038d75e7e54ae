#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/ReplayProgress.h"
#include "parser/Session.h"
#include "store/DBEngine.h"
#include "store/io/OutputBlock.h"

namespace dbms {

// Runs a statement script, line by line as the prompt loop would, in a
// scratch engine that starts as a dbms run does and whose SAVE lines write
// nothing, with hints on and all output kept from the screen. Every line
// that writes an error message, is rejected or ends the run is a finding:
// "FILE:LINE: message", then "FILE:LINE: hint: ..." with the hint dbms gives
// at a terminal. A run that ends with EXIT is a finding only when lines
// follow it, which would not run; the check goes on after a line that ends
// the run, so that one pass finds every fault.
class ScriptChecker {
public:
    struct Finding {
        std::size_t line = 0;
        std::string message;
        std::string hint;
    };

    ScriptChecker();
    // Checks the lines of text, as the script's lines.
    std::vector<Finding> check(std::string_view text);
    // Where check() notes how far it is, once a block of lines.
    void reportTo(ReplayProgress* progress) { progress_ = progress; }
    // Writes the findings, FILE the script's name.
    static void write(const std::vector<Finding>& findings, std::string_view file, OutputBlock& sink);
    // Whether a line of the check ran out of memory, past which it may not foresee the run.
    bool ranOutOfMemory() const { return engine_.hasRunOutOfMemory(); }

private:
    struct LineOutput;
    void checkLine(std::string_view line, std::size_t number, bool linesFollow, LineOutput& written,
                   std::vector<Finding>& findings);

    DBEngine engine_;
    ReplayProgress* progress_ = nullptr;
    // The session the engine's statements run in.
    Session session_;
};

}  // namespace dbms
