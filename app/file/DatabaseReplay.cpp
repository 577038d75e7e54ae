/*
 * Runs statements in an engine of its own, with output discarded and standard error captured, and
 * tells whether they ran to the end. The constructor sets the engine up with the demonstration
 * tables; open and run pass their work to replay, which turns a RunEnd into false and keeps its
 * status and the last command. The engine and session persist, so a later call builds on an
 * earlier one. relationsOf then lists the relations, with or without the demonstration ones.
 */
#include "app/file/DatabaseReplay.h"

#include <sys/stat.h>

#include <cstdint>
#include <utility>

#include "app/DemoTables.h"
#include "app/file/DiscardedOutput.h"
#include "app/file/TextCells.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/SplitTokens.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// Whether statements of the history removed the relations called Food and
// MoarFood: CLOSE removes every relation of the name its first token gives.
std::pair<bool, bool> demosClosed(const CommandHistory& history) {
    std::pair<bool, bool> closed{false, false};
    TokenViews tokens;
    for (std::string_view line : history) {
        // A cheap test that spares other lines the split. It also passes lines that merely contain
        // the word, so the tokens decide.
        if (line.find("CLOSE") == std::string_view::npos) continue;
        splitTokens(line, tokens);
        if (tokens.size() < 3 || tokens[0] != "CLOSE" || tokens[tokens.size() - 1] != ";") continue;
        if (tokens[1] == "Food") closed.first = true;
        if (tokens[1] == "MoarFood") closed.second = true;
    }
    return closed;
}

}  // namespace

void startScratchEngine(DBEngine& engine) {
    engine.setSavesWriteFiles(false);
    DiscardedOutput discarded;
    OutputRedirect redirect(discarded.stream());
    // This must come before other statements run, since relationsOf takes the demonstration
    // relations off the front of the list.
    buildDemoTables(engine);
}

DatabaseReplay::DatabaseReplay() { startScratchEngine(engine_); }

bool DatabaseReplay::open(const std::string& name) {
    if (progress_ != nullptr) {
        struct stat status {};
        const std::string path = name + ".txt";
        // The size announced is 0 when stat fails or the path is not a regular file.
        progress_->beginOpen(action_ + ": " + printable(path),
                             ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                                 ? static_cast<std::uint64_t>(status.st_size)
                                 : 0);
    }
    const bool whole = replay([&] { parseLine("OPEN " + name + " ;", engine_, session_); });
    if (progress_ != nullptr) progress_->end();
    return whole;
}

bool DatabaseReplay::run(std::string_view script) {
    const std::string_view whole = script;
    const bool ran = replay([&] {
        std::uint64_t lines = 0;
        while (!script.empty()) {
            const std::size_t end = script.find('\n');
            parseLine(script.substr(0, end), engine_, session_);
            // For a, LF, b, the first pass removes two bytes and the second, finding no line end,
            // the last one. A line end at the very end adds no empty statement.
            script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
            if (progress_ != nullptr && ++lines % ReplayProgress::kLinesPerNote == 0)
                progress_->note(lines, whole.size() - script.size());
        }
    });
    return ran;
}

bool DatabaseReplay::replay(const std::function<void()>& statements) {
    DiscardedOutput discarded;
    // Locals are destroyed in reverse order, so the redirect ends before the stream it uses is
    // gone.
    OutputRedirect redirect(discarded.stream());
    StandardErrorCapture capture(errors_);
    RunEndCatcher catcher;
    try {
        statements();
    } catch (const RunEnd& end) {
        endStatus_ = end.status();
        const CommandHistory& history = engine_.viewCommands();
        endLine_ = history.empty() ? "" : std::string(history[history.size() - 1]);
        return false;
    }
    return true;
}

std::vector<const Relation*> DatabaseReplay::relations(bool withDemos) const { return relationsOf(engine_, withDemos); }

std::vector<const Relation*> relationsOf(const DBEngine& engine, bool withDemos) {
    std::vector<const Relation*> all;
    engine.forEachRelation([&](const Relation& relation) { all.push_back(&relation); });
    if (withDemos) return all;
    // The demonstration relations come first, made by no statement; only a
    // CLOSE of their name removes them.
    const auto [foodClosed, moarFoodClosed] = demosClosed(engine.viewCommands());
    // Of the two, those closed are already gone: with just Food closed, one is taken off. The cap
    // keeps erase within the list.
    std::size_t demos = (foodClosed ? 0 : 1) + (moarFoodClosed ? 0 : 1);
    if (demos > all.size()) demos = all.size();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(demos));
    return all;
}

}  // namespace dbms
