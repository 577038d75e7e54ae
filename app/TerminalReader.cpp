#include "app/TerminalReader.h"

#include <unistd.h>

#include <cerrno>

#include "app/Prompt.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

// The cursor to the top left corner, then the screen erased (ECMA-48).
constexpr std::string_view kClearScreen = "\033[H\033[2J";

}  // namespace

void TerminalReader::prompt() const { writeOut(kPrompt); }

std::string_view TerminalReader::rerunAdvice() { return kText<Message::RerunTyped>; }

LineRead TerminalReader::nextLine(std::string& line) {
    std::string kept = std::move(kept_);
    kept_.clear();
    bool ended = false;
    for (;;) {
        std::size_t feed = pending_.find('\n');
        if (feed != std::string::npos) {
            line.assign(pending_, 0, feed);
            pending_.erase(0, feed + 1);
            // Ctrl-L, which the line discipline hands over as a form feed
            // (white space to the tokenizer), clears the screen once the
            // line is entered.
            if (line.find('\f') != std::string::npos) writeOut(kClearScreen);
            // The terminal echoed the Enter: the cursor begins a line.
            noteLineStarted();
            if (!holdsToken(line) && !kept.empty()) line = kept;
            return LineRead::Line;
        }
        char block[4096];
        ssize_t got = ::read(fd_, block, sizeof block);
        if (got < 0) {
            if (errno != EINTR) return LineRead::End;
            if (interruptRequested == 0) continue;
            // The terminal has dropped what was typed; so does the reader.
            pending_.clear();
            return LineRead::Interrupted;
        }
        if (got == 0) {
            // Ctrl-D on an empty line. Within a line it hands over what was
            // typed so far, and the line goes on; a second one at once (or a
            // terminal that has gone, which reads as ended for ever) ends the
            // input, and the unfinished line is dropped.
            if (pending_.empty() || ended) {
                pending_.clear();
                return LineRead::End;
            }
            ended = true;
            continue;
        }
        ended = false;
        pending_.append(block, static_cast<std::size_t>(got));
    }
}

}  // namespace dbms
