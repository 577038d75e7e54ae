#include "app/LineEditor.h"

#include <histedit.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/Completion.h"
#include "store/WhiteSpace.h"

namespace dbms {
namespace {

// Every line of a session stays recallable.
constexpr int kHistorySize = 100000;

// Whether the line holds a token, and so is worth recalling.
bool hasText(const std::string& line) {
    for (char c : line) {
        if (!isWhiteSpace(c)) return true;
    }
    return false;
}

// Editline decodes what is typed by the character type of the locale, and
// drops every byte it cannot decode: in the default "C" locale, every letter
// beyond ASCII. So it follows the terminal's locale, and UTF-8 when that
// names none beyond ASCII. Only the character type is set: numbers, messages
// and sorting stay as they are.
void useTerminalCharacters() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && MB_CUR_MAX > 1) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
}

LineEditor* owner(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data);
}

// Lists the matches under the line, as many to a row as the terminal is wide.
void listMatches(EditLine* editor, const std::vector<std::string>& matches) {
    int columns = 80;
    el_get(editor, EL_GETTC, "co", &columns);
    // At least 1, so that the division below is defined for any list.
    std::size_t width = 1;
    for (const std::string& match : matches) width = std::max(width, match.size() + 2);
    std::size_t perRow = columns > 0 ? static_cast<std::size_t>(columns) / width : 1;
    if (perRow == 0) perRow = 1;

    std::FILE* terminal = stdout;
    std::fputc('\n', terminal);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        bool rowEnds = (i + 1) % perRow == 0 || i + 1 == matches.size();
        std::fputs(matches[i].c_str(), terminal);
        if (rowEnds) {
            std::fputc('\n', terminal);
        } else {
            std::fprintf(terminal, "%*s", static_cast<int>(width - matches[i].size()), "");
        }
    }
    std::fflush(terminal);
}

}  // namespace

LineEditor::LineEditor(std::string prompt, std::function<std::vector<std::string>()> names)
    : prompt_(std::move(prompt)), names_(std::move(names)) {
    useTerminalCharacters();
    editor_ = el_init("dbms", stdin, stdout, stderr);
    history_ = history_init();
    if (editor_ == nullptr || history_ == nullptr) {
        if (editor_ != nullptr) el_end(editor_);
        if (history_ != nullptr) history_end(history_);
        throw std::runtime_error("cannot set up the line editor");
    }
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);

    el_set(editor_, EL_CLIENTDATA, static_cast<void*>(this));
    el_set(editor_, EL_EDITOR, "emacs");
    // Restores the terminal when a signal ends the run while a line is edited.
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_PROMPT, &LineEditor::promptOf);
    el_set(editor_, EL_HIST, history, history_);
    // The narrow el_set copies the name and help of a function and never frees
    // them; the wide one keeps these literals as they are.
    el_wset(editor_, EL_ADDFN, L"dbms-complete", L"Complete a keyword or relation name", &LineEditor::completeKey);
    el_set(editor_, EL_BIND, "^I", "dbms-complete", nullptr);
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    // Ctrl and the left or right arrow move by words, as in most shells.
    el_set(editor_, EL_BIND, "\\e[1;5D", "ed-prev-word", nullptr);
    el_set(editor_, EL_BIND, "\\e[1;5C", "em-next-word", nullptr);
}

LineEditor::~LineEditor() {
    el_end(editor_);
    history_end(history_);
}

LineEditor::Read LineEditor::nextLine(std::string& line) {
    if (!kept_.empty()) {
        // Typed into the new line as if by the person; a control character
        // goes in quoted (Ctrl-V), so that none of them runs an editing command.
        std::string typed;
        for (char c : kept_) {
            auto code = static_cast<unsigned char>(c);
            if (code < ' ' || code == 0x7f) typed += '\x16';
            typed += c;
        }
        kept_.clear();
        el_push(editor_, typed.c_str());
    }
    int count = 0;
    errno = 0;
    const char* read = el_gets(editor_, &count);
    if (read == nullptr && count < 0 && errno == EINTR) return Read::Interrupted;
    if (read == nullptr || count <= 0) return Read::End;
    line.assign(read, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (hasText(line)) {
        HistEvent event;
        history(history_, &event, H_ENTER, line.c_str());
    }
    return Read::Line;
}

void LineEditor::keep(const std::string& text) {
    // A NUL byte cannot be typed back; the line is kept up to it.
    kept_ = text.substr(0, text.find('\0'));
}

char* LineEditor::promptOf(EditLine* editor) { return owner(editor)->prompt_.data(); }

unsigned char LineEditor::completeKey(EditLine* editor, int) {
    // No exception may unwind through editline, which is C.
    try {
        return owner(editor)->complete();
    } catch (const std::exception&) {
        return CC_ERROR;
    }
}

unsigned char LineEditor::complete() {
    const LineInfo* info = el_line(editor_);
    const std::string_view line(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
    Completion completion = completeAt(line, static_cast<std::size_t>(info->cursor - info->buffer), [&](WordKind kind) {
        return kind == WordKind::DatabaseName ? databaseNames() : names_();
    });
    if (completion.matches.empty()) return CC_REFRESH_BEEP;
    if (!completion.insert.empty()) {
        if (el_insertstr(editor_, completion.insert.c_str()) != 0) return CC_ERROR;
        return CC_REFRESH;
    }
    listMatches(editor_, completion.matches);
    return CC_REDISPLAY;
}

}  // namespace dbms
