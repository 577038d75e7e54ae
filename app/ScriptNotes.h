#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "parser/Session.h"
#include "store/DBEngine.h"

namespace dbms {

// What a run off the terminal says on standard error about the lines of its
// script, standard output and status left as they are: a line without its
// final ";" that did not run ("dbms: line 4 did not run: ..."), and the line
// that ends the run with status 1 ("dbms: line 7: ...; the run ends here
// (status 1)"), with the reason a terminal gives for holding it back and,
// for a line that OPEN replayed, its file and line.
// The note for a line that ends the run after a line that lacked its ";"
// (whose place is lineBefore: "the line before", "line 4"), as when a
// statement was split over two lines: ". A statement fits on one line: ...".
std::string splitStatementNote(std::string_view lineBefore);

class ScriptNotes {
public:
    // For the statements of engine, which runs in session.
    ScriptNotes(DBEngine& engine, Session& session) : engine_(engine), session_(session) {}

    // After line ran without ending the run in session, the one the notes were
    // made for: number(), called only then, gives its number (from 1). Inline:
    // the plain reader calls it for every line. Both are taken by reference,
    // so that a caller's own session and line are looked at in place, not
    // loaded through the notes or copied for a note that is seldom written.
    template <typename Number>
    void afterLine(const Session& session, const std::string_view& line, Number number) {
        if (session.lastStatus() == StatementStatus::Invalid) [[unlikely]] {
            noteInvalid(number(), line);
        }
    }
    // When the line numbered number ended the run with status.
    void atRunEnd(std::size_t number, int status) const;

private:
    void noteInvalid(std::size_t number, const std::string_view& line);

    DBEngine& engine_;
    Session& session_;

    // The last line that lacked its ";", 0 when none did.
    std::size_t unended_ = 0;
};

}  // namespace dbms
