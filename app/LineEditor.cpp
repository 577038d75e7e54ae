#include "app/LineEditor.h"

#include <dlfcn.h>
#include <histedit.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "app/Completion.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/Interrupt.h"

namespace dbms {
namespace {

// Every line of a session stays recallable.
constexpr int kHistorySize = 100000;

// Editline decodes what is typed by the character type of the locale, and
// drops every byte it cannot decode: in the default "C" locale, every letter
// beyond ASCII. So it follows the terminal's locale, and UTF-8 when that
// names none beyond ASCII. Only the character type is set: numbers, messages
// and sorting stay as they are.
void useTerminalCharacters() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && MB_CUR_MAX > 1) return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
}

// The functions of editline, looked up in the library when the first line
// editor is made: the library (and libtinfo, libbsd and libmd, which it
// needs) is loaded only for a session at a terminal, so that a piped run
// never maps it. Null when it cannot be loaded.
// Each function once: the member that holds it and the symbol it is found by.
#define DBMS_EDITLINE_FUNCTIONS(FUNCTION) \
    FUNCTION(init, el_init)               \
    FUNCTION(end, el_end)                 \
    FUNCTION(get, el_get)                 \
    FUNCTION(set, el_set)                 \
    FUNCTION(wset, el_wset)               \
    FUNCTION(gets, el_gets)               \
    FUNCTION(push, el_push)               \
    FUNCTION(line, el_line)               \
    FUNCTION(insertstr, el_insertstr)     \
    FUNCTION(historyInit, history_init)   \
    FUNCTION(historyEnd, history_end)     \
    FUNCTION(history, history)

struct Editline {
// The name a member is declared by cannot be in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define DBMS_EDITLINE_MEMBER(member, symbol) decltype(&::symbol) member = nullptr;
    DBMS_EDITLINE_FUNCTIONS(DBMS_EDITLINE_MEMBER)
#undef DBMS_EDITLINE_MEMBER
};

const Editline* editline() {
    static const Editline* const loaded = []() -> const Editline* {
        // Loaded for the rest of the run once found.
        void* library = ::dlopen(DBMS_EDITLINE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Editline functions;
        bool found = true;
        auto find = [&](auto& function, const char* name) {
            void* symbol = ::dlsym(library, name);
            found = found && symbol != nullptr;
            static_assert(sizeof function == sizeof symbol);
            std::memcpy(&function, &symbol, sizeof function);
        };
#define DBMS_EDITLINE_FIND(member, symbol) find(functions.member, #symbol);
        DBMS_EDITLINE_FUNCTIONS(DBMS_EDITLINE_FIND)
#undef DBMS_EDITLINE_FIND
        return found ? &functions : nullptr;
    }();
    return loaded;
}

LineEditor* owner(EditLine* editor) {
    void* data = nullptr;
    editline()->get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data);
}

// Lists the matches under the line, as many to a row as the terminal is wide.
void listMatches(EditLine* editor, const std::vector<std::string>& matches) {
    int columns = 80;
    editline()->get(editor, EL_GETTC, "co", &columns);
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
    if (editline() == nullptr) throw std::runtime_error("cannot load the line editor");
    useTerminalCharacters();
    editor_ = editline()->init("dbms", stdin, stdout, stderr);
    history_ = editline()->historyInit();
    if (editor_ == nullptr || history_ == nullptr) {
        if (editor_ != nullptr) editline()->end(editor_);
        if (history_ != nullptr) editline()->historyEnd(history_);
        throw std::runtime_error("cannot set up the line editor");
    }
    HistEvent event;
    editline()->history(history_, &event, H_SETSIZE, kHistorySize);
    editline()->history(history_, &event, H_SETUNIQUE, 1);

    editline()->set(editor_, EL_CLIENTDATA, static_cast<void*>(this));
    editline()->set(editor_, EL_EDITOR, "emacs");
    // Restores the terminal when a signal ends the run while a line is edited.
    editline()->set(editor_, EL_SIGNAL, 1);
    editline()->set(editor_, EL_PROMPT, &LineEditor::promptOf);
    editline()->set(editor_, EL_HIST, editline()->history, history_);
    // The narrow el_set copies the name and help of a function and never frees
    // them; the wide one keeps these literals as they are.
    editline()->wset(editor_, EL_ADDFN, L"dbms-complete", L"Complete a keyword or relation name",
                     &LineEditor::completeKey);
    editline()->set(editor_, EL_BIND, "^I", "dbms-complete", nullptr);
    editline()->set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    // Ctrl and the left or right arrow move by words, as in most shells.
    editline()->set(editor_, EL_BIND, "\\e[1;5D", "ed-prev-word", nullptr);
    editline()->set(editor_, EL_BIND, "\\e[1;5C", "em-next-word", nullptr);
}

LineEditor::~LineEditor() {
    editline()->end(editor_);
    editline()->historyEnd(history_);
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
        editline()->push(editor_, typed.c_str());
    }
    int count = 0;
    errno = 0;
    const char* read = editline()->gets(editor_, &count);
    // Ctrl-C, in any state of the editor: a search (Ctrl-R) breaks off
    // without the EINTR of the plain line, and as if at the end of input.
    // The flag tells: the prompt loop clears it before each line.
    if (read == nullptr && ((count < 0 && errno == EINTR) || interruptRequested != 0)) return Read::Interrupted;
    if (read == nullptr || count <= 0) return Read::End;
    line.assign(read, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // A line that holds a token is worth recalling.
    if (holdsToken(line)) {
        HistEvent event;
        editline()->history(history_, &event, H_ENTER, line.c_str());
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
    const LineInfo* info = editline()->line(editor_);
    const std::string_view line(info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer));
    Completion completion = completeAt(line, static_cast<std::size_t>(info->cursor - info->buffer), [&](WordKind kind) {
        return kind == WordKind::DatabaseName ? databaseNames() : names_();
    });
    if (completion.matches.empty()) return CC_REFRESH_BEEP;
    if (!completion.insert.empty()) {
        if (editline()->insertstr(editor_, completion.insert.c_str()) != 0) return CC_ERROR;
        return CC_REFRESH;
    }
    listMatches(editor_, completion.matches);
    return CC_REDISPLAY;
}

}  // namespace dbms
