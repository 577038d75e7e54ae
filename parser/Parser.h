#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parser/TokenList.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/io/LineReader.h"

namespace dbms {

// State of the process, not of an engine. The parser keeps, besides what the
// engine holds, three things for the whole process: the room of the last
// statement's token list, reused for the next one's token views (Parser.cpp);
// the value list of INSERT, views of its tokens (InsertInto.cpp); and OPEN's
// replay guard (ReplayGuard.h), which holds the stack of database files being
// replayed (and the reader of the typed statements, while a StatementInput
// names it) and what the statement typed at the prompt has cost so far,
// together with whether that statement has reported running out of memory.
// parse() and parseLine() start that count afresh whenever no file is being
// replayed. The two pools only save allocations and carry nothing from one
// statement to the next (their views point into the history of the engine
// whose statement ran last, and are written over before they are read again),
// so several engines may take turns in one process; but a statement of one
// engine must not run inside the replay of another's (the guard would count
// the two as one statement and take one's files for the other's), and nothing
// here may be used from two threads.

// Records the line in the engine's command history, splits it into tokens and
// runs the statement. A statement that ends the run (EXIT, an invalid
// statement, a rejected INSERT) calls endRun (parser/RunEnd.h): it throws
// RunEnd to a caller that holds a RunEndCatcher, or else ends the process.
void parse(std::string line, DBEngine& engine);
// As parse, for a line that the caller keeps: the prompt loop and OPEN reuse
// the room of their line from one line to the next.
void parseLine(std::string_view line, DBEngine& engine);
// The maximal runs of characters other than blank, tab, line feed, vertical
// tab, form feed and carriage return, in order.
TokenList tokenize(std::string line);
// The dispatcher: requires the final ";", then runs the command named by the
// first token, or a query when the second token is "<-".
void par_line(TokenList tokens, DBEngine& engine);
// The nine keywords that start a command statement, in the order the dispatcher tests them.
const std::vector<std::string>& statementKeywords();
// The statements typed or replayed since the last SAVE that succeeded,
// other than SHOW, SAVE and EXIT (and lines without a token, or without the
// final ";", which did nothing): the work that a run ending now would lose.
// Counted from the command history when asked.
std::size_t unsavedStatements(const DBEngine& engine);
// Why running line would end the run at once: a statement that is neither
// a command nor a query, or an INSERT that would be rejected (decided by the
// code that INSERT runs). Found with no output and no change; "" when the
// line would not end the run.
std::string whyLineEndsRun(std::string_view line, const DBEngine& engine);
// Whether line is an EXIT statement, which ends the run when it runs.
bool lineExits(std::string_view line);
// For its lifetime, declares that the statements typed at the prompt are
// read by reader from fd: when fd is a regular file, a SAVE that would write
// it has the reader take the rest of it into memory first, so that the
// statements that follow are those the file held.
class StatementInput {
public:
    StatementInput(LineReader& reader, int fd);
    ~StatementInput();
    StatementInput(const StatementInput&) = delete;
    StatementInput& operator=(const StatementInput&) = delete;
};
// Diagnostic: writes "TokenList: " and every token, a line each.
void displayTokenList(TokenList tokens);

// Statement handlers. Each takes the tokens after its keyword (query takes
// the whole statement) and returns what it has not consumed.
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
