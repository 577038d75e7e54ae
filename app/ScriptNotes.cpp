#include "app/ScriptNotes.h"

#include <new>
#include <string>

#include "parser/Parser.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// A reason quotes tokens of the line, which may be megabytes long: one line
// of standard error says enough in this many bytes.
constexpr std::size_t kMostShown = 400;

std::string shortened(std::string why) {
    if (why.size() <= kMostShown) return why;
    std::size_t end = kMostShown;
    // Not within a character of UTF-8.
    while (end > 0 && (static_cast<unsigned char>(why[end]) & 0xc0) == 0x80) --end;
    why.resize(end);
    return why + "...";
}

}  // namespace

std::string splitStatementNote(std::string_view lineBefore) {
    return ". " + fillText(Message::SplitStatement, {lineBefore});
}

void ScriptNotes::noteInvalid(std::size_t number, const std::string_view& line) {
    try {
        const std::string why = shortened(whyLineDidNotRun(line));
        if (why.empty()) return;
        unended_ = number;
        reportError(fillText(Message::LineDidNotRun, {fillText(Message::ScriptLine, {std::to_string(number)}), why}));
    } catch (const std::bad_alloc&) {
        // The note is left out; the run goes on as without it.
    }
}

void ScriptNotes::atRunEnd(std::size_t number, int status) const {
    if (status != 1) return;
    try {
        const Session& session = session_;
        std::string why = shortened(whyLineEndsRun(session.endingLine(), engine_, session_));
        if (why.empty()) return;
        const std::string line = fillText(Message::ScriptLine, {std::to_string(number)});
        const std::string& place = session.endingPlace();
        if (place.empty() && unended_ != 0 && unended_ + 1 == number && lineIsNoStatement(session.endingLine())) {
            why += splitStatementNote(fillText(Message::ScriptLine, {std::to_string(unended_)}));
        }
        reportError(
            fillText(Message::RunEndsHere,
                     {place.empty() ? line : fillText(Message::ScriptLineOpenedBy, {place, std::to_string(number)}),
                      why}));
    } catch (const std::bad_alloc&) {
        // The run ends as it would without the note.
    }
}

}  // namespace dbms
