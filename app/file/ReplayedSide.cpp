#include "app/file/ReplayedSide.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string_view>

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

bool isFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

ReplayedSide::ReplayedSide() { startScratchEngine(engine_); }

std::vector<const Relation*> ReplayedSide::relations(bool withDemos) const { return relationsOf(engine_, withDemos); }

bool ReplayedSide::replay(const std::string& operand, const std::string& role) {
    OpenedFile opened;
    file_ = operand;
    if (operand == "-") {
        opened.file.reset(::dup(STDIN_FILENO));
        if (!opened.file.valid()) opened.status = IoStatus::failure(errno, IoOperation::Open, "standard input");
    } else {
        if (!isFile(operand) && isFile(operand + ".txt")) file_ += ".txt";
        opened = openForReading(file_);
    }
    struct stat status {};
    if (opened.status.ok() && ::fstat(opened.file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        opened.status = IoStatus::failure(EISDIR, IoOperation::Open, file_);
    }
    if (!opened.status.ok()) {
        const bool bare =
            opened.status.error == ENOENT && file_ == operand && operand != "-" && !operand.ends_with(".txt");
        say("cannot open " + role + " " + printable(file_) + ": " + opened.status.reason() +
            (bare ? " (nor is there " + printable(operand) + ".txt)" : ""));
        return false;
    }
    if (progress_ != nullptr) {
        const bool sized = ::fstat(opened.file.get(), &status) == 0 && S_ISREG(status.st_mode);
        progress_->begin("compare: " + role + " " + printable(file_),
                         sized ? static_cast<std::uint64_t>(status.st_size) : 0);
    }
    const bool replayed = replayLines(opened.file.get(), role);
    if (progress_ != nullptr) progress_->end();
    return replayed;
}

bool ReplayedSide::replayLines(int fd, const std::string& role) {
    LineReader reader(fd);
    reader.limitLineLength(ReplayGuard::kMaxLineLength, file_);
    {
        DiscardedOutput discarded;
        OutputRedirect redirect(discarded.stream());
        StandardErrorCapture capture(errors_);
        RunEndCatcher catcher;
        runLines(reader);
    }
    if (reader.skippedLines() != 0) engine_.markOutOfMemory();
    if (const IoStatus& read = reader.status(); !read.ok()) {
        say("cannot read " + role + " " + printable(file_) + ": " + read.reason());
        return false;
    }
    if (engine_.hasRunOutOfMemory()) {
        say("memory ran out while " + role + " " + printable(file_) + " was replayed, so its relations are not whole");
        return false;
    }
    return true;
}

void ReplayedSide::runLines(LineReader& reader) {
    std::string_view line;
    std::size_t number = 0;
    std::size_t historyBefore = 0;
    std::uint64_t bytes = 0;
    try {
        // Each line is read straight into the command history's room for it, as dbms reads its input.
        while (reader.nextLine(line, engine_.lineRoom())) {
            ++number;
            if (reader.skippedLines() != 0) engine_.markOutOfMemory();
            historyBefore = engine_.viewCommands().size();
            bytes += line.size() + 1;
            if (progress_ != nullptr && number % ReplayProgress::kLinesPerNote == 0) progress_->note(number, bytes);
            parseLine(line, engine_);
        }
    } catch (const RunEnd& ended) {
        const CommandHistory& history = engine_.viewCommands();
        End end;
        end.line = number;
        end.status = ended.status();
        end.statement = std::string(history[history.size() - 1]);
        end.nested = history.size() > historyBefore + 1;
        // The line changed nothing, so the engine judges it as it did.
        end.hint = whyLineEndsRun(end.statement, engine_);
        // An EXIT that ends the script is its end, not an early one.
        bool linesFollow = end.nested || ended.status() != 0;
        while (!linesFollow && reader.nextLine(line)) linesFollow = holdsToken(line);
        if (linesFollow) end_ = std::move(end);
    }
}

}  // namespace dbms
