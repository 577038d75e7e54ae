/*
 * Explains lines that do not run as they stand, and answers questions about a line without running
 * it. The diagnose functions pick a problem and the words for its text, and the report functions
 * write the result. The questions tokenize a line into views, ask dispatchOf for its verdict and,
 * where that calls for it, reuse the same diagnoses, so a warning given beforehand matches the
 * report given afterwards. Running out of memory has a path of its own that builds its message in
 * fixed buffers.
 */
#include "parser/detail/Diagnosis.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/Parser.h"
#include "parser/Session.h"
#include "parser/detail/CommaList.h"
#include "parser/detail/InsertCheck.h"
#include "parser/detail/SplitTokens.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/RoomText.h"

namespace dbms {

// Needs at least one token. A single token is taken to be ";", since a line without the final ";"
// has another verdict. The tests go from the exact to the vague: a keyword in the wrong case, a
// word for help, a near miss, then an unknown word.
Diagnosis diagnoseInvalid(const TokenList& tokens) {
    const std::string first(tokens.front());
    if (tokens.size() == 1) return {Problem::SemicolonAlone, {commaList(statementKeywords())}};
    std::string upper = first;
    // The cast matters because toupper is undefined for a negative char, which a byte above 127
    // can be.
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

namespace {

// A word typed alone to leave or for help, as other programs take it.
bool isLeaveOrHelpWord(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view known : {"EXIT", "QUIT", ".QUIT", ".EXIT", "\\Q", ":Q", "HELP", "?", "MAN"}) {
        if (upper == known) return true;
    }
    return false;
}

}  // namespace

Diagnosis diagnoseMissingSemicolon(const TokenList& tokens) {
    const std::string last(tokens.back());
    // Not "add the ;": quit ; would end the session.
    if (tokens.size() == 1 && isLeaveOrHelpWord(last)) return {Problem::LeaveOrHelpWord, {last}};
    const std::vector<std::string> glued = gluedTokens(tokens);
    // True when the final ";" is the sole thing glued to the last token. For "dish;" the rest,
    // "dish", is not glued, so the hint is about the ";"; for "dish);" the rest still is, so the
    // general hint on glued tokens is given.
    const bool semicolonAlone = last.size() > 1 && last.back() == ';' && !isGlued(last.substr(0, last.size() - 1));
    if (semicolonAlone && glued.size() == 1) return {Problem::GluedSemicolon, {last}};
    if (!glued.empty()) return {Problem::GluedTokens, {quotedList(glued), glued.size() == 1 ? "is" : "are"}};
    return {Problem::MissingSemicolon, {last}};
}

void reportMissingSemicolon(const TokenList& tokens, bool hints) {
    if (hints) {
        report(diagnoseMissingSemicolon(tokens));
    } else {
        writeOut(kText<Message::MissingSemicolon>);
    }
}

void reportInvalid(const TokenList& tokens) { report(diagnoseInvalid(tokens)); }

void reportIncomplete(Handler handler) {
    const std::string_view keyword = keywordOf(handler);
    // A handler without a keyword is that of a query; statementForm gives the query's form for the
    // empty keyword.
    report(Problem::Incomplete, {keyword.empty() ? "a query" : keyword, statementForm(keyword)});
}

namespace {

// What the lines replayed before the one that ran out keep.
void keptLinesInto(RoomText& text, std::size_t count) noexcept {
    const NumberText number(count);
    if (count == 0) return text.fill(Message::NoLineReplayedBefore, {});
    if (count == 1) return text.fill(Message::LineReplayedBeforeKept, {});
    text.fill(Message::LinesReplayedBeforeKept, {number.view()});
}

}  // namespace

// Built in room set aside for it, as memory has run out; a message too long
// for that room (a replay through paths of many kilobytes) gives way to the
// plain one.
void reportOutOfMemory(const ReplayGuard& guard) noexcept {
    // Static buffers need neither heap nor a deep stack here. They are shared by every call, so
    // two calls must not overlap.
    static char room[8192];
    static char place[4096];
    static char kept[256];
    RoomText message(room, sizeof room);
    const std::size_t replayed = guard.linesReplayed();
    if (guard.replaying()) {
        RoomText where(place, sizeof place);
        guard.placeInto(where);
        RoomText keptText(kept, sizeof kept);
        // The count includes the line that ran out: at the fifth line replayed, four are kept.
        keptLinesInto(keptText, replayed - 1);
        // A cut part leaves message empty, which selects the plain text below.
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

// Counts the history lines from the saved count on that would be lost at exit. Lines replayed from
// a file, lines without a final ";" and commands whose isWork is false are left out.
std::size_t unsavedStatements(const DBEngine& engine, const Session& session) {
    const CommandHistory& history = engine.viewCommands();
    const std::vector<RowRun>& replayed = session.replayedLines();
    auto run = replayed.begin();
    std::size_t count = 0;
    TokenViews tokens;
    for (std::size_t i = engine.getSavedCount(); i < history.size(); ++i) {
        // A line that OPEN replayed is in its file.
        while (run != replayed.end() && run->last <= i) ++run;
        // Jumps over the whole run: for lines [3, 7) reached at 3, i becomes 6 and the loop's
        // increment goes on at 7. The runs are in order, so the iterator need not go back.
        if (run != replayed.end() && run->first <= i) {
            i = run->last - 1;
            continue;
        }
        splitTokens(history[i], tokens);
        if (tokens.empty() || tokens[tokens.size() - 1] != ";") continue;
        const std::string_view first = tokens[0];
        // A first word that matches no keyword, such as a query's target, counts as work.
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
    // The tokens point into line, so the list must not outlive the bytes of line.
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
    // The kind is tested first, because the command index is used as an index into kCommands just
    // for that kind.
    return dispatch.kind == Dispatch::Kind::Command && kCommands[dispatch.command].handler == exitCMD;
}

std::string whyLineEndsRun(std::string_view line, const DBEngine& engine) {
    // Found as in a session of its own, without hints.
    Session session;
    return whyLineEndsRun(line, engine, session);
}

// Returns "" when the line would not end the run through an invalid statement or a refused INSERT.
// The engine is const, so the values are tested without being inserted.
std::string whyLineEndsRun(std::string_view line, const DBEngine& engine, Session& session) {
    // Its hints are those of session, which it does not change.
    const SessionScope scope(session);
    TokenList tokens = lookAt(line);
    Dispatch dispatch = dispatchOf(tokens);
    if (dispatch.kind == Dispatch::Kind::Invalid) {
        std::string why = hintText(diagnoseInvalid(tokens));
        return why + lineNotes(tokens, why);
    }
    if (dispatch.kind != Dispatch::Kind::Command || kCommands[dispatch.command].handler != insertCMD) return "";
    // readInsert starts after the keyword, as a handler does.
    tokens.popFront();
    std::vector<std::string_view> values;
    const InsertVerdict verdict = readInsert(tokens, engine, values);
    if (!verdict.endsRun()) return "";
    std::string why = hintText(rejectionOf(verdict));
    // The name matched no relation and the values were tested against another one, so the reason
    // is wrapped in a hint that names both.
    if (!verdict.found) {
        const std::string name(verdict.name);
        why =
            hintText(Problem::InsertElsewhere, {name, verdict.relation->viewTableName(), why, nearNames(engine, name)});
    }
    // The line is tokenized again because tokens has been consumed from the front, and the notes
    // need the whole line.
    return why + lineNotes(lookAt(line), why);
}

}  // namespace dbms
