#include "app/file/ScriptChecker.h"

#include <iostream>
#include <new>
#include <streambuf>

#include "app/file/DatabaseReplay.h"
#include "app/file/DiscardedOutput.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/Session.h"
#include "parser/detail/Hints.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/TextSink.h"

namespace dbms {
namespace {

// Collects what a statement writes on one of the two streams.
class TextBuffer : public TextSink {
public:
    std::string text;

protected:
    void take(std::string_view bytes) override { text += bytes; }
};

// Standard error, where each line begins is noted with how much standard
// output held then: a hint follows the message it explains.
class MarkedErrors : public TextSink {
public:
    explicit MarkedErrors(const TextBuffer& output) : output_(output) {}
    struct Line {
        std::size_t outputAt;
        std::string text;
    };
    std::vector<Line> lines;

protected:
    void take(std::string_view bytes) override {
        for (const char c : bytes) put(c);
    }

private:
    void put(char c) {
        // A line is opened by its first character, not by the line end before it. The mark thus
        // takes in output written between two error lines, and a closing line end leaves no empty
        // entry behind.
        if (atLineStart_) {
            lines.push_back({output_.text.size(), ""});
            atLineStart_ = false;
        }
        if (c == '\n') {
            atLineStart_ = true;
        } else {
            lines.back().text += c;
        }
    }
    const TextBuffer& output_;
    bool atLineStart_ = true;

public:
    void clear() {
        lines.clear();
        atLineStart_ = true;
    }
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// How a refused OPEN begins its line, which dbms writes on standard output alone.
constexpr std::string_view kOpenRefused = kText<Message::OpenItself>.substr(0, kText<Message::OpenItself>.find("{1}"));

// The lines of text that are OPEN's refusals, in their order.
std::vector<std::string> refusedOpens(std::string_view text) {
    std::vector<std::string> refusals;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (startsWith(line, kOpenRefused)) refusals.emplace_back(line);
    }
    return refusals;
}

// The messages within what a statement wrote on standard output: the text
// less its announcements, each line trimmed of trailing blanks, joined by blanks.
std::string messagesIn(std::string_view text) {
    std::string messages;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (line.empty() || line == "Passing the following arguments to dbEngine:" || startsWith(line, "Command: ") ||
            line == "Passing query to dbEngine." || startsWith(line, kOpenRefused)) {
            continue;
        }
        if (!messages.empty()) messages += ' ';
        messages.append(line);
    }
    return messages;
}

// The findings in what one line wrote: each message with its hint, refused OPENs, the store's refusals.
void analyse(const TextBuffer& output, const MarkedErrors& errors, std::size_t number,
             std::vector<ScriptChecker::Finding>& findings) {
    std::size_t from = 0;
    for (const MarkedErrors::Line& error : errors.lines) {
        const std::size_t to = error.outputAt < from ? from : error.outputAt;
        std::string message = messagesIn(std::string_view(output.text).substr(from, to - from));
        from = to;
        if (startsWith(error.text, "dbms: hint: ")) {
            findings.push_back({number, message, error.text.substr(12)});
        } else {
            if (!message.empty()) findings.push_back({number, message, ""});
            findings.push_back({number, startsWith(error.text, "dbms: ") ? error.text.substr(6) : error.text, ""});
        }
    }
    for (std::string& refusal : refusedOpens(output.text)) findings.push_back({number, std::move(refusal), ""});
    // The store's own refusal, which no hint follows.
    constexpr std::string_view kSizes = kText<Message::SizeMismatch>;
    if (output.text.find(kSizes, from) != std::string::npos) findings.push_back({number, std::string(kSizes), ""});
}

}  // namespace

// What one line writes, kept apart from the next: the streams are made once
// for the whole script, as making a stream costs more than most lines.
struct ScriptChecker::LineOutput {
    TextBuffer output;
    MarkedErrors errors{output};
    std::ostream outputStream{&output};
    std::ostream errorStream{&errors};
    // The output of the last line that wrote nothing on standard error, did
    // not end the run and gave no finding: a line that writes the same gives
    // none either (most lines of a script, each announced alike).
    std::string quiet;

    void clear() {
        output.text.clear();
        errors.clear();
        if (!outputStream.good()) outputStream.clear();
        if (!errorStream.good()) errorStream.clear();
    }
};

ScriptChecker::ScriptChecker() { startScratchEngine(engine_); }

std::vector<ScriptChecker::Finding> ScriptChecker::check(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* const start = text.data();
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::vector<Finding> findings;
    const bool hintsBefore = session_.hintsOn();
    session_.setHints(true);
    // The last line that holds a token, looked for from the end.
    std::size_t lastStatement = lines.size();
    while (lastStatement > 0 && !holdsToken(lines[lastStatement - 1])) --lastStatement;
    lastStatement = lastStatement == 0 ? 0 : lastStatement - 1;
    LineOutput written;
    {
        OutputRedirect redirect(written.outputStream);
        StandardErrorCapture capture(written.errorStream);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            written.clear();
            checkLine(lines[i], i + 1, i < lastStatement, written, findings);
            if (progress_ != nullptr && (i + 1) % ReplayProgress::kLinesPerNote == 0) {
                progress_->note(i + 1, static_cast<std::uint64_t>(lines[i].data() + lines[i].size() - start) + 1);
            }
        }
    }
    session_.setHints(hintsBefore);
    return findings;
}

void ScriptChecker::checkLine(std::string_view line, std::size_t number, bool linesFollow, LineOutput& written,
                              std::vector<Finding>& findings) {
    const TextBuffer& output = written.output;
    const MarkedErrors& errors = written.errors;
    bool ended = false;
    int status = 0;
    {
        // Standard output and standard error point at written's streams for
        // the whole script (check() points them); their buffers hold nothing
        // back, so what the line wrote is all in them now.
        RunEndCatcher catcher;
        try {
            parseLine(line, engine_, session_);
        } catch (const RunEnd& end) {
            ended = true;
            status = end.status();
        } catch (const std::bad_alloc&) {
            std::cerr << "dbms: " << kText<Message::OutOfMemory> << '\n';
        }
    }
    const bool plain = errors.lines.empty() && !ended;
    if (plain && output.text == written.quiet) return;
    const std::size_t findingsBefore = findings.size();
    analyse(output, errors, number, findings);
    if (plain && findings.size() == findingsBefore) written.quiet = output.text;
    if (ended && status != 0) {
        findings.push_back({number, "the run ends here with status " + std::to_string(status), ""});
    } else if (ended && linesFollow) {
        findings.push_back({number, "the run ends here, and the lines after it do not run", ""});
    }
}

void ScriptChecker::write(const std::vector<Finding>& findings, std::string_view file, OutputBlock& sink) {
    for (const Finding& finding : findings) {
        const std::string place = std::string(file) + ":" + std::to_string(finding.line) + ": ";
        if (!finding.message.empty()) sink.append(place + finding.message + "\n");
        if (!finding.hint.empty()) sink.append(place + "hint: " + finding.hint + "\n");
    }
}

}  // namespace dbms
