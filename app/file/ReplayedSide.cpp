/*
 * Replays one side of a comparison into its own engine, from a named file or from standard input.
 * Both ways first look for OPEN lines that could block, then hand runLines() a function that gives
 * the next line, and finish in replayedWhole(), which refuses a replay that ran out of memory.
 * runLines() captures what the statements write and records in end_ where the run stopped early.
 * Failures before or after the run are told through say().
 */
#include "app/file/ReplayedSide.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

#include "app/file/BlockingFiles.h"
#include "app/file/DatabaseReplay.h"
#include "app/file/DiscardedOutput.h"
#include "app/file/TextCells.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/ReplayGuard.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

void say(const std::string& message) { std::cerr << "dbms-file: " << message << '\n'; }

// False for a directory and also when stat fails, so a directory named db does not hide the file
// db.txt.
bool isFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

ReplayedSide::ReplayedSide() { startScratchEngine(engine_); }

std::vector<const Relation*> ReplayedSide::relations(bool withDemos) const { return relationsOf(engine_, withDemos); }

bool ReplayedSide::replay(const std::string& operand, const std::string& role) {
    file_ = operand;
    if (operand == "-") return replayStandardInput(role);
    if (!isFile(operand) && isFile(operand + ".txt")) file_ += ".txt";
    // Asked before the file is opened, since opening a FIFO can itself wait for a writer.
    if (const std::string kind = blockingKind(file_); !kind.empty()) {
        say(role + " " + printable(file_) + " is " + kind + ", not a file: reading it could wait for ever");
        return false;
    }
    OpenedFile opened = openForReading(file_);
    struct stat status {};
    // A directory can be opened for reading, so it is turned into a failure here rather than at
    // the first read.
    if (opened.status.ok() && ::fstat(opened.file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        opened.status = IoStatus::failure(EISDIR, IoOperation::Open, file_);
    }
    if (!opened.status.ok()) {
        // The .txt name is mentioned only if it was tried too: the file is missing, the fallback
        // was not taken and the operand does not already end in .txt.
        const bool bare = opened.status.error == ENOENT && file_ == operand && !operand.ends_with(".txt");
        say("cannot open " + role + " " + printable(file_) + ": " + opened.status.reason() +
            (bare ? " (nor is there " + printable(operand) + ".txt)" : ""));
        return false;
    }
    if (const std::string blocking = blockingOpenIn(file_); !blocking.empty()) {
        say(blocking + "; nothing was compared");
        return false;
    }
    LineReader reader(opened.file.get());
    reader.limitLineLength(ReplayGuard::kMaxLineLength, file_);
    if (progress_ != nullptr) {
        // Only a regular file's size is a measure of what will be read; 0 makes the progress line
        // leave out the share.
        progress_->begin("compare: " + role + " " + printable(file_),
                         S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0);
    }
    // Each line is read straight into the command history's room for it, as dbms reads its input.
    runLines([&](std::string_view& line) { return reader.nextLine(line, engine_.lineRoom()); });
    if (progress_ != nullptr) progress_->end();
    // A skipped line makes the relations incomplete, so the engine is marked and replayedWhole()
    // below gives false.
    if (reader.skippedLines() != 0) engine_.markOutOfMemory();
    if (const IoStatus& read = reader.status(); !read.ok()) {
        say("cannot read " + role + " " + printable(file_) + ": " + read.reason());
        return false;
    }
    return replayedWhole(role);
}

// Standard input is read whole first, so that its OPEN lines can be looked
// at before any runs, as those of a named file are.
bool ReplayedSide::replayStandardInput(const std::string& role) {
    std::string text;
    char block[1 << 16];
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got == 0) break;
        // A read that a signal interrupted has lost nothing and is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            say("cannot read " + role + " from standard input: " + std::strerror(errno));
            return false;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    if (const std::string blocking = blockingOpen(text, "-"); !blocking.empty()) {
        say(blocking + "; nothing was compared");
        return false;
    }
    std::string_view rest = text;
    if (progress_ != nullptr) progress_->begin("compare: " + role + " -", text.size());
    runLines([&](std::string_view& line) {
        if (rest.empty()) return false;
        // The text "a\nb" gives the lines a and b, and "a\n" gives a alone: a final newline starts
        // no further line. Without a newline, end is npos and substr takes all that is left.
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return true;
    });
    if (progress_ != nullptr) progress_->end();
    return replayedWhole(role);
}

bool ReplayedSide::replayedWhole(const std::string& role) {
    if (!engine_.hasRunOutOfMemory()) return true;
    say("memory ran out while " + role + " " + printable(file_) + " was replayed, so its relations are not whole");
    return false;
}

template <typename NextLine>
void ReplayedSide::runLines(NextLine nextLine) {
    // The redirections last until this function returns, so its callers write their own messages
    // only after it.
    DiscardedOutput discarded;
    OutputRedirect redirect(discarded.stream());
    StandardErrorCapture capture(errors_);
    RunEndCatcher catcher;
    std::string_view line;
    std::size_t number = 0;
    std::size_t historyBefore = 0;
    std::uint64_t bytes = 0;
    try {
        while (nextLine(line)) {
            ++number;
            // The 1 stands for the newline, which the line does not include.
            bytes += line.size() + 1;
            if (progress_ != nullptr && number % ReplayProgress::kLinesPerNote == 0) progress_->note(number, bytes);
            // Taken before the line runs, so that the handler below can tell how many statements
            // the line added to the history.
            historyBefore = engine_.viewCommands().size();
            parseLine(line, engine_);
        }
    } catch (const RunEnd& ended) {
        const CommandHistory& history = engine_.viewCommands();
        End end;
        end.line = number;
        end.status = ended.status();
        end.statement = std::string(history[history.size() - 1]);
        // With 10 statements before the line, a history of 11 holds just the line itself; 12 or
        // more means that an OPEN replayed others and one of those ended the run.
        end.nested = history.size() > historyBefore + 1;
        // The line changed nothing, so the engine judges it as it did.
        end.hint = whyLineEndsRun(end.statement, engine_);
        // An EXIT that ends the script is its end, not an early one.
        bool linesFollow = end.nested || ended.status() != 0;
        while (!linesFollow && nextLine(line)) linesFollow = holdsToken(line);
        if (linesFollow) end_ = std::move(end);
    }
}

}  // namespace dbms
