#include "parser/Parser.h"

#include <cctype>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/CommaList.h"
#include "parser/detail/Hints.h"
#include "parser/detail/InsertCheck.h"
#include "parser/detail/InsertFastPath.h"
#include "parser/detail/ReplayGuard.h"
#include "parser/detail/SplitTokens.h"
#include "store/io/Interrupt.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/RoomText.h"

namespace dbms {
namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Command {
    std::string_view keyword;
    Handler handler;
    // Whether the statement is work that a run ending unsaved loses: OPEN's
    // work is in the file it opens.
    bool isWork;
};

// In the order in which the dispatcher tests them.
const Command kCommands[] = {
    {"INSERT", insertCMD, true}, {"CREATE", createCMD, true}, {"DELETE", deleteCMD, true},
    {"UPDATE", updateCMD, true}, {"SHOW", showCMD, false},    {"EXIT", exitCMD, false},
    {"OPEN", openCMD, false},    {"SAVE", saveCMD, false},    {"CLOSE", closeCMD, true},
};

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

}  // namespace

const std::vector<std::string>& statementKeywords() {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> words;
        for (const Command& command : kCommands) words.emplace_back(command.keyword);
        return words;
    }();
    return keywords;
}

namespace {

// A call of parse or par_line: its session runs while it lives. When it is
// the session's outermost call, it begins the statement's status, and at its
// end writes standard output unless the session's owner does that itself.
class StatementCall {
public:
    explicit StatementCall(Session& session) : session_(session), previous_(session_detail::running) {
        session_detail::running = &session;
    }
    ~StatementCall() {
        session_detail::running = previous_;
        if (!session_.ownerFlushes() && outermost()) flushOutput();
    }
    StatementCall(const StatementCall&) = delete;
    StatementCall& operator=(const StatementCall&) = delete;

    // False for a line that OPEN replays within a statement of the same session.
    bool outermost() const { return previous_ != &session_; }

private:
    Session& session_;
    Session* previous_;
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

// The message, and hint, of a statement whose tokens ran out in handler.
[[gnu::cold, gnu::noinline]] void reportIncomplete(Handler handler) {
    std::string_view keyword;
    for (const Command& command : kCommands) {
        if (command.handler == handler) keyword = command.keyword;
    }
    report(Problem::Incomplete, {keyword.empty() ? "a query" : keyword, statementForm(keyword)});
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

// What the dispatcher does with a statement.
struct Dispatch {
    enum class Kind { Nothing, MissingSemicolon, Command, Query, Invalid } kind;
    // For a command, its index in kCommands.
    std::size_t command = 0;
};

// Inlined: the dispatcher runs it for every line.
[[gnu::always_inline]] inline Dispatch dispatchOf(const TokenList& tokens) {
    using Kind = Dispatch::Kind;
    if (tokens.empty()) return {Kind::Nothing};
    if (!sameText(tokens.back(), ";")) return {Kind::MissingSemicolon};
    const std::string_view first = tokens.front();
    for (std::size_t k = 0; k < std::size(kCommands); ++k) {
        if (sameText(first, kCommands[k].keyword)) return {Kind::Command, k};
    }
    if (tokens.size() >= 2 && sameText(tokens.at(1), "<-")) return {Kind::Query};
    return {Kind::Invalid};
}

Diagnosis diagnoseInvalid(const TokenList& tokens) {
    const std::string first(tokens.front());
    if (tokens.size() == 1) return {Problem::SemicolonAlone, {commaList(statementKeywords())}};
    std::string upper = first;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& keyword : statementKeywords()) {
        if (upper == keyword) return {Problem::LowerCaseKeyword, {first, keyword}};
    }
    for (std::string_view word : {"HELP", "?", "MAN", "QUIT"}) {
        if (upper == word) return {Problem::HelpWord, {first, commaList(statementKeywords())}};
    }
    std::string near = nearestKeyword(first);
    if (!near.empty()) return {Problem::MistypedKeyword, {first, near}};
    return {Problem::UnknownWord,
            {first, "the keywords are " + commaList(statementKeywords()), std::string(tokens.at(1))}};
}

// A word typed alone to leave or for help, as other programs take it.
bool isLeaveOrHelpWord(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view known : {"EXIT", "QUIT", ".QUIT", ".EXIT", "\\Q", ":Q", "HELP", "?", "MAN"}) {
        if (upper == known) return true;
    }
    return false;
}

Diagnosis diagnoseMissingSemicolon(const TokenList& tokens) {
    const std::string last(tokens.back());
    // Not "add the ;": quit ; would end the session.
    if (tokens.size() == 1 && isLeaveOrHelpWord(last)) return {Problem::LeaveOrHelpWord, {last}};
    const std::vector<std::string> glued = gluedTokens(tokens);
    const bool semicolonAlone = last.size() > 1 && last.back() == ';' && !isGlued(last.substr(0, last.size() - 1));
    if (semicolonAlone && glued.size() == 1) return {Problem::GluedSemicolon, {last}};
    if (!glued.empty()) return {Problem::GluedTokens, {quotedList(glued), glued.size() == 1 ? "is" : "are"}};
    return {Problem::MissingSemicolon, {last}};
}

// What the lines replayed before the one that ran out keep.
void keptLinesInto(RoomText& text, std::size_t count) noexcept {
    const NumberText number(count);
    if (count == 0) return text.fill(Message::NoLineReplayedBefore, {});
    if (count == 1) return text.fill(Message::LineReplayedBeforeKept, {});
    text.fill(Message::LinesReplayedBeforeKept, {number.view()});
}

// Running out of memory, in a statement typed at the prompt or in a line
// that OPEN replays, whose lines before it keep their effects. Built in room
// set aside for it, as memory has run out; a message too long for that room
// (a replay through paths of many kilobytes) gives way to the plain one.
[[gnu::cold, gnu::noinline]] void reportOutOfMemory(const ReplayGuard& guard) noexcept {
    static char room[8192];
    static char place[4096];
    static char kept[256];
    RoomText message(room, sizeof room);
    const std::size_t replayed = guard.linesReplayed();
    if (guard.replaying()) {
        RoomText where(place, sizeof place);
        guard.placeInto(where);
        RoomText keptText(kept, sizeof kept);
        keptLinesInto(keptText, replayed - 1);
        if (!where.cut() && !keptText.cut())
            message.fill(Message::OutOfMemoryInReplay, {where.view(), keptText.view()});
    } else if (replayed != 0) {
        const NumberText number(replayed);
        RoomText keptText(kept, sizeof kept);
        if (replayed == 1) {
            keptText.fill(Message::LineReplayedKept, {});
        } else {
            keptText.fill(Message::LinesReplayedKept, {number.view()});
        }
        message.fill(Message::OutOfMemoryAfterReplay, {keptText.view()});
    }
    const bool detailed = !message.view().empty() && !message.cut();
    reportError(detailed ? message.view() : kText<Message::OutOfMemory>);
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
    par_line(std::move(tokens), engine);
}

}  // namespace

void parse(std::string line, DBEngine& engine) { parseLine(line, engine); }

void parseLine(std::string_view line, DBEngine& engine) {
    Session& session = sessionOf(engine);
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
        const std::string_view stored = engine.storeLine(line);
        if (insertPlainForm(stored, engine)) return;
        parseTokens(stored, engine, session);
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
            if (session.hintsOn()) {
                report(diagnoseMissingSemicolon(tokens));
            } else {
                writeOut(kText<Message::MissingSemicolon>);
            }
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
            report(diagnoseInvalid(tokens));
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
    Session& session = sessionOf(engine);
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

std::size_t unsavedStatements(const DBEngine& engine) {
    const CommandHistory& history = engine.viewCommands();
    static const std::vector<RowRun> kNoneReplayed;
    const Session* session = engine.session();
    const std::vector<RowRun>& replayed = session != nullptr ? session->replayedLines() : kNoneReplayed;
    auto run = replayed.begin();
    std::size_t count = 0;
    TokenViews tokens;
    for (std::size_t i = engine.getSavedCount(); i < history.size(); ++i) {
        // A line that OPEN replayed is in its file.
        while (run != replayed.end() && run->last <= i) ++run;
        if (run != replayed.end() && run->first <= i) {
            i = run->last - 1;
            continue;
        }
        splitTokens(history[i], tokens);
        if (tokens.empty() || tokens[tokens.size() - 1] != ";") continue;
        const std::string_view first = tokens[0];
        bool work = true;
        for (const Command& command : kCommands) {
            if (sameText(first, command.keyword)) work = command.isWork;
        }
        if (work) ++count;
    }
    return count;
}

namespace {

// The tokens of a line that no statement runs, as views of it, in room of
// their own: a statement may be running.
TokenList lookAt(std::string_view line) {
    TokenViews views;
    splitTokens(line, views);
    return TokenList::viewing(std::move(views));
}

}  // namespace

std::string whyLineDidNotRun(std::string_view line) {
    const TokenList tokens = lookAt(line);
    if (dispatchOf(tokens).kind != Dispatch::Kind::MissingSemicolon) return "";
    return hintText(diagnoseMissingSemicolon(tokens));
}

bool lineIsNoStatement(std::string_view line) { return dispatchOf(lookAt(line)).kind == Dispatch::Kind::Invalid; }

bool lineExits(std::string_view line) {
    const TokenList tokens = lookAt(line);
    const Dispatch dispatch = dispatchOf(tokens);
    return dispatch.kind == Dispatch::Kind::Command && kCommands[dispatch.command].handler == exitCMD;
}

std::string whyLineEndsRun(std::string_view line, const DBEngine& engine) {
    // Its hints are those of engine's session, which it does not change.
    Session* session = engine.session();
    const SessionScope scope(session != nullptr ? *session : currentSession());
    TokenList tokens = lookAt(line);
    Dispatch dispatch = dispatchOf(tokens);
    if (dispatch.kind == Dispatch::Kind::Invalid) {
        std::string why = hintText(diagnoseInvalid(tokens));
        return why + lineNotes(tokens, why);
    }
    if (dispatch.kind != Dispatch::Kind::Command || kCommands[dispatch.command].handler != insertCMD) return "";
    tokens.popFront();
    std::vector<std::string_view> values;
    const InsertVerdict verdict = readInsert(tokens, engine, values);
    if (!verdict.endsRun()) return "";
    std::string why = hintText(rejectionOf(verdict));
    if (!verdict.found) {
        const std::string name(verdict.name);
        why =
            hintText(Problem::InsertElsewhere, {name, verdict.relation->viewTableName(), why, nearNames(engine, name)});
    }
    return why + lineNotes(lookAt(line), why);
}

void displayTokenList(TokenList tokens) {
    std::ostream& os = out();
    os << kText<Message::TokenListHead>;
    for (const std::string& token : tokens.remaining()) os << token << '\n';
}

TokenList exitCMD(TokenList, DBEngine& engine) { endRun(0, engine); }

void throwStatementIncomplete() { throw StatementIncomplete(); }

}  // namespace dbms
