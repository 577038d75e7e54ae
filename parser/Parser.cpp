#include "parser/Parser.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Diagnosis.h"
#include "parser/detail/Hints.h"
#include "parser/detail/InsertFastPath.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/SplitTokens.h"
#include "parser/detail/Statements.h"
#include "store/io/Interrupt.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The command echo of kCommands[index], made once and written with one call.
// Inlined: the dispatcher writes one for every command.
[[gnu::always_inline]] inline std::string_view commandEcho(std::size_t index) {
    static const std::vector<std::string> echoes = [] {
        std::vector<std::string> texts;
        for (const Command& command : kCommands) {
            texts.push_back(fillText(Message::CommandEcho, {command.keyword}));
        }
        return texts;
    }();
    return echoes[index];
}

// A call of parse or par_line: its session runs while it lives. When it is
// the session's outermost call, it begins the statement's status; as a
// public call that writes, it writes standard output out at its end when it
// is the outermost (OutputCall).
class StatementCall {
public:
    explicit StatementCall(Session& session) : session_(session), scope_(session) {}
    StatementCall(const StatementCall&) = delete;
    StatementCall& operator=(const StatementCall&) = delete;

    // False for a line that OPEN replays within a statement of the same session.
    bool outermost() const { return scope_.previous() != &session_; }

private:
    Session& session_;
    SessionScope scope_;
    const OutputCall output_;
};

// The tokens of line as views of it, in the room of the last statement's
// token list, so that a line costs no allocation for its tokens; a line of
// the command history may be read past its end.
TokenList tokensOf(std::string_view line, bool stored, Session& session) {
    TokenViews tokens = std::move(session.scratch.spareTokens);
    if (stored) {
        splitPaddedTokens(line, tokens);
    } else {
        splitTokens(line, tokens);
    }
    return TokenList::viewing(std::move(tokens));
}

void runHandler(Handler handler, TokenList&& tokens, DBEngine& engine, Session& session) {
    try {
        // The handler's list is dropped; its room serves the next statement.
        session.scratch.spareTokens = handler(std::move(tokens), engine).release();
    } catch (const StatementIncomplete&) {
        session.noteStatus(StatementStatus::Invalid);
        reportIncomplete(handler);
    }
}

// A line (numbered number in the command history) that was cancelled or ran
// out of memory changed nothing, unless it replayed lines after it (an OPEN,
// whose lines keep their effects): then it leaves the history as it was, and
// no SAVE writes it.
void forgetIfAlone(DBEngine& engine, std::size_t number) noexcept {
    if (engine.viewCommands().size() == number + 1) engine.forgetCommandsFrom(number);
}

// The line that ends the run, and where it is, for the program to say why.
[[gnu::cold, gnu::noinline]] void noteRunEnding(Session& session, std::string_view line,
                                                const ReplayGuard& guard) noexcept {
    try {
        session.noteRunEnding(line, guard.place());
    } catch (const std::bad_alloc&) {
        session.noteRunEnding(line, "");
    }
}

// The general path, for every line that is not a plain INSERT: out of line,
// so that a plain INSERT does not pay for the frame of its token list.
[[gnu::noinline]] void parseTokens(std::string_view stored, DBEngine& engine, Session& session) {
    TokenList tokens = [&] {
        // Split also when memory is full, so that a statement can give memory back.
        const memory_limit::StatementHeadroom headroom;
        return tokensOf(stored, true, session);
    }();
    par_line(std::move(tokens), engine, session);
}

// The dispatch of a line stored in the command history, in two steps. The
// plain INSERT's shortcut (parser/detail/InsertFastPath.h) runs the line
// when it is an INSERT of the one plain form, as nearly every INSERT is,
// without tokens; every other line takes the general path: its tokens,
// dispatchOf's verdict (parser/detail/Statements.h), then the handler, or
// the report of what is wrong (parser/detail/Diagnosis.h). Inlined: every
// line runs it.
[[gnu::always_inline]] inline void dispatchLine(std::string_view stored, DBEngine& engine, Session& session) {
    if (insertPlainForm(stored, engine, session.scratch.insertHead)) return;
    parseTokens(stored, engine, session);
}

}  // namespace

void parse(std::string line, DBEngine& engine) {
    Session session;
    parseLine(line, engine, session);
}

void parseLine(std::string_view line, DBEngine& engine) {
    Session session;
    parseLine(line, engine, session);
}

void parseLine(std::string_view line, DBEngine& engine, Session& session) {
    const StatementCall call(session);
    ReplayGuard& guard = session.replayGuard();
    // Where the line goes in the command history.
    const std::size_t number = engine.viewCommands().size();
    const bool typed = !guard.replaying();
    if (typed) {
        // A statement typed at the prompt.
        guard.beginStatement();
        session.scratch.memoryReported = false;
        session.beginStatus();
    }
    try {
        // The history's copy of the line stays where it is while the statement
        // runs, also when OPEN appends the lines it replays; the tokens view it.
        // The command history takes a line also when memory is full (its
        // headroom), so that a statement typed can give memory back.
        dispatchLine(engine.storeLine(line), engine, session);
    } catch (const std::bad_alloc&) {
        // Results are registered only when complete, so the registry is as it
        // was before the line. Said once for a typed statement, however many
        // of its replayed lines run out.
        engine.markOutOfMemory();
        session.noteStatus(StatementStatus::OutOfMemory);
        forgetIfAlone(engine, number);
        if (!session.scratch.memoryReported) reportOutOfMemory(guard);
        session.scratch.memoryReported = true;
    } catch (const Interrupted&) {
        session.noteStatus(StatementStatus::Interrupted);
        forgetIfAlone(engine, number);
        throw;
    } catch (const RunEnd& end) {
        if (end.status() == 1) noteRunEnding(session, line, guard);
        throw;
    }
}

TokenList tokenize(std::string line) {
    // Copies, for the list outlives the argument; parse keeps views of the stored line instead.
    if (!inSession()) {
        TokenViews views;
        splitTokens(line, views);
        return TokenList(std::vector<std::string>(views.begin(), views.end()));
    }
    Session& session = currentSession();
    TokenViews views = tokensOf(line, false, session).release();
    std::vector<std::string> words(views.begin(), views.end());
    session.scratch.spareTokens = std::move(views);
    return TokenList(words);
}

namespace {

// Runs the statement of tokens as dispatch says. Inlined: the dispatcher runs it for every line.
[[gnu::always_inline]] inline void runDispatch(TokenList& tokens, const Dispatch& dispatch, DBEngine& engine,
                                               Session& session) {
    switch (dispatch.kind) {
        case Dispatch::Kind::Nothing:
            return;
        case Dispatch::Kind::MissingSemicolon:
            session.noteStatus(StatementStatus::Invalid);
            reportMissingSemicolon(tokens, session.hintsOn());
            return;
        case Dispatch::Kind::Command: {
            const Command& command = kCommands[dispatch.command];
            writeOut(commandEcho(dispatch.command));
            tokens.popFront();
            runHandler(command.handler, std::move(tokens), engine, session);
            return;
        }
        case Dispatch::Kind::Query:
            out() << kText<Message::QueryEcho>;
            runHandler(query, std::move(tokens), engine, session);
            return;
        case Dispatch::Kind::Invalid:
            session.setStatus(StatementStatus::Invalid);
            reportInvalid(tokens);
            endRun(1);
    }
}

// At a terminal, what else is wrong with the line goes with every hint about it.
[[gnu::noinline]] void runDispatchWithNotes(TokenList& tokens, const Dispatch& dispatch, DBEngine& engine,
                                            Session& session) {
    LineNotesScope notes(tokens, dispatch.kind != Dispatch::Kind::MissingSemicolon);
    runDispatch(tokens, dispatch, engine, session);
}

}  // namespace

void par_line(TokenList tokens, DBEngine& engine) {
    Session session;
    par_line(std::move(tokens), engine, session);
}

void par_line(TokenList tokens, DBEngine& engine, Session& session) {
    const StatementCall call(session);
    // A statement that a program hands to par_line itself.
    if (call.outermost() && !session.replayGuard().replaying()) session.beginStatus();
    const Dispatch dispatch = dispatchOf(tokens);
    if (session.hintsOn() && dispatch.kind != Dispatch::Kind::Nothing) [[unlikely]] {
        runDispatchWithNotes(tokens, dispatch, engine, session);
    } else {
        runDispatch(tokens, dispatch, engine, session);
    }
}

void displayTokenList(TokenList tokens) {
    const OutputCall call;
    std::ostream& os = out();
    os << kText<Message::TokenListHead>;
    for (const std::string& token : tokens.remaining()) os << token << '\n';
}

TokenList exitCMD(TokenList, DBEngine& engine) {
    const OutputCall call;
    endRun(0, engine);
}

void throwStatementIncomplete() { throw StatementIncomplete(); }

}  // namespace dbms
