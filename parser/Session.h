#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/detail/PlainInsertHead.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/TokenList.h"
#include "store/DBEngine.h"

namespace dbms {

// What the last statement handed to parse (or par_line) did, as far as its
// caller can tell from outside. A statement that did several things (an
// OPEN whose lines fail) gives the first failure; one that ends the run
// gives why.
enum class StatementStatus {
    Ran,          // it ran (or the line held no statement)
    Invalid,      // not a statement: an unknown word, a missing ";", too few tokens
    Rejected,     // an INSERT whose values were refused, which ends the run
    SaveFailed,   // a SAVE of it could not write its file
    OpenFailed,   // an OPEN of it could not open or read its file, or was refused
    OutOfMemory,  // it, or a line it replayed, was refused for lack of memory
    Interrupted,  // Ctrl-C stopped it
};

// The state of one run of statements over one engine: OPEN's replay guard,
// the switches a program sets for its session (hints, OPEN's stop before a
// line that would end the session), what the
// last statement did, and the room the parser reuses from one statement to
// the next. The program's main makes one and hands it, with its engine, to
// every call that runs a statement (parse, parseLine, par_line); the engine
// knows nothing of it. A call not given one runs in a session of its own,
// made for that call. Sessions are apart: engines in one process do not
// disturb one another, also when a statement of one runs while another
// replays a file.
class Session {
public:
    Session() = default;
    ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Hints at a terminal (parser/detail/Hints.h); off unless turned on.
    bool hintsOn() const { return hints_; }
    void setHints(bool on) { hints_ = on; }
    // Whether OPEN stops before a line that would end the session
    // (parser/detail/LineGuard.h); off unless turned on.
    bool stopsBeforeEndingLines() const { return stopsBeforeEndingLines_; }
    void setStopBeforeEndingLines(bool on) { stopsBeforeEndingLines_ = on; }

    StatementStatus lastStatus() const { return lastStatus_; }
    // For the parser: a statement typed at the prompt begins; a failure of it
    // is noted (the first one counts); it ends the run with status.
    void beginStatus() { lastStatus_ = StatementStatus::Ran; }
    void noteStatus(StatementStatus status) {
        if (lastStatus_ == StatementStatus::Ran) lastStatus_ = status;
    }
    void setStatus(StatementStatus status) { lastStatus_ = status; }

    // The lines of the command history that OPEN replayed from database
    // files, as runs of line numbers [first, last) in order: they are in a
    // file already, so no run that ends loses them. Noted by OPEN when one
    // typed at the prompt ends; a run that cannot be noted (no room for it)
    // is left out.
    void noteReplayed(std::size_t first, std::size_t last) noexcept;
    // Room for one run more, made before a typed OPEN replays, so that
    // noting its lines needs none: running out of it is the statement's.
    void roomForReplayed() {
        if (replayed_.size() == replayed_.capacity()) replayed_.reserve(2 * replayed_.size() + 4);
    }
    const std::vector<RowRun>& replayedLines() const { return replayed_; }

    // The line that ended the run with status 1 (an invalid statement, a
    // rejected INSERT), and where it was: replayPlace() for a line that OPEN
    // replayed, "" for one typed. The first one noted counts: the innermost
    // line, before the OPEN that replayed it. Empty until one is noted.
    void noteRunEnding(std::string_view line, std::string place) noexcept;
    const std::string& endingLine() const { return endingLine_; }
    const std::string& endingPlace() const { return endingPlace_; }

    ReplayGuard& replayGuard() { return guard_; }
    const ReplayGuard& replayGuard() const { return guard_; }

    // The parser's own room and notes, which carry nothing from one
    // statement to the next.
    struct Scratch {
        // The room of the last statement's token list, for the next one's views.
        TokenViews spareTokens;
        // The values of the INSERT being read, as views of its tokens.
        std::vector<std::string_view> insertValues;
        // Whether the statement typed at the prompt has said that memory ran out.
        bool memoryReported = false;
        // What else is wrong with the statement that runs, for its hints:
        // its glued tokens and the note on a value split at a blank.
        std::vector<std::string> lineGlued;
        std::string lineSplit;
        // The head of the last INSERT read in its plain form, against which
        // the next line is compared first (parser/detail/InsertFastPath.h):
        // bytes only, which decide nothing but where that line's values start.
        PlainInsertHead insertHead;
    };
    Scratch scratch;

private:
    ReplayGuard guard_;
    std::vector<RowRun> replayed_;
    std::string endingLine_;
    std::string endingPlace_;
    bool endingNoted_ = false;
    StatementStatus lastStatus_ = StatementStatus::Ran;
    bool hints_ = false;
    bool stopsBeforeEndingLines_ = false;
};

namespace session_detail {
// The session of the statement that runs (see SessionScope), null outside every statement.
extern Session* running;
}  // namespace session_detail

// The session of the statement that runs now, for the parser's functions
// that are not given one (the hints, the handlers): only within a statement
// (or a SessionScope).
inline Session& currentSession() { return *session_detail::running; }
// Whether a statement runs now (or a SessionScope lives).
inline bool inSession() { return session_detail::running != nullptr; }

// While it lives, session is the one that runs: parse and par_line hold one
// (within their StatementCall) for the session they are given, so that a
// statement of one engine that runs
// within another's (a program's callback) uses its own and hands the other
// back when it ends. The pointer is the only state of the parser that is
// the process's: it names whose statement runs, as a call stack does, and
// holds nothing of a run.
class SessionScope {
public:
    explicit SessionScope(Session& session) : previous_(session_detail::running) { session_detail::running = &session; }
    ~SessionScope() { session_detail::running = previous_; }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

    // The session that ran before this scope began, null for none.
    Session* previous() const { return previous_; }

private:
    Session* previous_;
};

// For a handler that a program calls itself, outside every statement: runs
// it in a session made for the call.
template <typename Handler>
TokenList runAlone(Handler handler, TokenList tokens, DBEngine& engine) {
    Session own;
    const SessionScope scope(own);
    return handler(std::move(tokens), engine);
}

}  // namespace dbms
