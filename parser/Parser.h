#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parser/Session.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/TokenList.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/io/LineReader.h"

namespace dbms {

// The state of a run is the session's (parser/Session.h), which the program
// hands to every call with its engine: it holds OPEN's replay guard, the
// hint switch, what the last statement did and the room reused from one
// statement to the next. A call given no session runs in one of its own,
// made for it, as a statement alone. Engines in one process do not disturb
// one another, also when a statement of one runs within a statement of
// another; nothing here may be used from two threads at once.

// Records the line in the engine's command history, splits it into tokens and
// runs the statement. A statement that ends the run (EXIT, an invalid
// statement, a rejected INSERT) calls endRun (parser/RunEnd.h): it throws
// RunEnd to a caller that holds a RunEndCatcher, or else ends the process.
// What the statement wrote is written out when the outermost call returns
// (OutputCall, store/io/Output.h); session.lastStatus() tells what the
// statement did.
void parseLine(std::string_view line, DBEngine& engine, Session& session);
// As parseLine, as a statement alone, in a session made for it.
void parse(std::string line, DBEngine& engine);
// As parse, for a line that the caller keeps: the prompt loop and OPEN reuse
// the room of their line from one line to the next.
void parseLine(std::string_view line, DBEngine& engine);
// The maximal runs of characters other than blank, tab, line feed, vertical
// tab, form feed and carriage return, in order.
TokenList tokenize(std::string line);
// The dispatcher: requires the final ";", then runs the command named by the
// first token, or a query when the second token is "<-".
void par_line(TokenList tokens, DBEngine& engine, Session& session);
// As par_line, as a statement alone, in a session made for it.
void par_line(TokenList tokens, DBEngine& engine);
// The nine keywords that start a command statement, in the order the dispatcher tests them.
const std::vector<std::string>& statementKeywords();
// The statements typed since the last SAVE that succeeded, other than SHOW,
// SAVE, EXIT and OPEN (and lines without a token, or without the final ";",
// which did nothing; a cancelled statement leaves no line): the work that a
// run ending now would lose. The lines that OPEN replayed are in their files
// and do not count (those that session replayed). Counted from the command
// history when asked.
std::size_t unsavedStatements(const DBEngine& engine, const Session& session);
// Why running line would end the run at once: a statement that is neither
// a command nor a query, or an INSERT that would be rejected (decided by the
// code that INSERT runs). Found with no output and no change; "" when the
// line would not end the run. Worded with session's hints, else none.
std::string whyLineEndsRun(std::string_view line, const DBEngine& engine, Session& session);
std::string whyLineEndsRun(std::string_view line, const DBEngine& engine);
// Why line runs nothing and the run goes on, as its hint says: a line of
// tokens without the final ";". "" for any other line.
std::string whyLineDidNotRun(std::string_view line);
// Whether line ends with ";" but begins with neither a statement keyword
// nor a query's "<-": as the rest of a statement split over two lines does.
bool lineIsNoStatement(std::string_view line);
// Whether line is an EXIT statement, which ends the run when it runs.
bool lineExits(std::string_view line);
// For its lifetime, declares that the statements typed at the prompt are
// read by reader from fd: when fd is a regular file, a SAVE that would write
// it has the reader take the rest of it into memory first, so that the
// statements that follow are those the file held.
// The declaration holds for the statements of session.
class StatementInput {
public:
    StatementInput(LineReader& reader, int fd, Session& session);
    ~StatementInput();
    StatementInput(const StatementInput&) = delete;
    StatementInput& operator=(const StatementInput&) = delete;

private:
    ReplayGuard& guard_;
};
// Diagnostic: writes "TokenList: " and every token, a line each.
void displayTokenList(TokenList tokens);

// Statement handlers. Each takes the tokens after its keyword (query takes
// the whole statement) and returns what it has not consumed. Each is a
// public call that writes: called by a program itself, what it wrote is
// written out when it returns (OutputCall, store/io/Output.h), in order with
// the program's own output; called by the dispatcher, it writes nothing out.
TokenList createCMD(TokenList tokens, DBEngine& engine);
TokenList insertCMD(TokenList tokens, DBEngine& engine);
TokenList updateCMD(TokenList tokens, DBEngine& engine);
TokenList deleteCMD(TokenList tokens, DBEngine& engine);
TokenList showCMD(TokenList tokens, DBEngine& engine);
TokenList closeCMD(TokenList tokens, DBEngine& engine);
TokenList saveCMD(TokenList tokens, DBEngine& engine);
TokenList openCMD(TokenList tokens, DBEngine& engine);
[[noreturn]] TokenList exitCMD(TokenList tokens, DBEngine& engine);
TokenList query(TokenList tokens, DBEngine& engine);
// Evaluates the expression at the front of tokens; the empty relation "TEMP"
// when it applies no operation.
Relation expression(TokenList tokens, DBEngine& engine);

}  // namespace dbms
