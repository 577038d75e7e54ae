#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "parser/Session.h"
#include "store/DBEngine.h"
#include "store/Exception.h"

namespace dbms {

// At a terminal, OPEN does not let a line of its file end the session (EXIT,
// a line that is neither a command nor a query, an INSERT that would be
// rejected): the replay stops before that line, which is neither recorded
// nor run, and the lines before it keep their effects, as when Ctrl-C stops
// an OPEN. Off the terminal the stop is off and every line runs as it is
// (Session::setStopBeforeEndingLines).

// Thrown by OPEN, past every file being replayed, to the prompt loop.
class StoppedBeforeLine : public Exception {
public:
    StoppedBeforeLine(std::string place, std::string why, std::string consequence)
        : Exception("OPEN stopped before a line that would end the session"),
          place_(std::move(place)),
          why_(std::move(why)),
          consequence_(std::move(consequence)) {}
    // "line 3 of b.txt, opened by line 5 of a.txt".
    const std::string& place() const { return place_; }
    // Why the line would end the session.
    const std::string& why() const { return why_; }
    // What the lines before it left: "the 2 lines before it keep their effects".
    const std::string& consequence() const { return consequence_; }

private:
    std::string place_;
    std::string why_;
    std::string consequence_;
};

// Called by OPEN, when the session's stop is on, before it runs line, the
// number-th of its file: throws StoppedBeforeLine when the line would end the
// session.
void stopIfEndingLine(std::string_view line, std::size_t number, const DBEngine& engine);

// What the count lines of a file replayed before a line that does not run
// leave, when OPEN stops or is cancelled there: "nothing before it was
// replayed", "the 2 lines before it keep their effects".
std::string linesBefore(std::size_t count);

}  // namespace dbms
