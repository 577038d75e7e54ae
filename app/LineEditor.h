#pragma once

#include <functional>
#include <string>
#include <vector>

// Declared by <histedit.h>, which only LineEditor.cpp includes.
struct editline;
struct history;

namespace dbms {

// Reads lines at a terminal through BSD editline: editing within the line,
// the lines of this session in the editing history (up and down arrows,
// Ctrl-R searches back), and Tab completion of the statement keyword that
// begins a line and of the relation names that names() returns at that moment. Editline writes
// the prompt itself. No settings file is read and no history file is kept.
// Built only when editline is available (DBMS_HAVE_EDITLINE).
class LineEditor {
public:
    LineEditor(std::string prompt, std::function<std::vector<std::string>()> names);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    enum class Read { Line, Interrupted, End };
    // Shows the prompt and reads one line as typed, without its line feed:
    // Line. Interrupted when Ctrl-C discarded the line being typed; End at end
    // of input (Ctrl-D on an empty line) or when the terminal cannot be read.
    // The line starts as the text given to keep() before, if any.
    Read nextLine(std::string& line);
    // The next line starts as text, for the person to edit or enter again.
    void keep(const std::string& text);

private:
    static char* promptOf(struct editline* editor);
    static unsigned char completeKey(struct editline* editor, int key);
    unsigned char complete();

    std::string prompt_;
    std::string kept_;
    std::function<std::vector<std::string>()> names_;
    struct editline* editor_ = nullptr;
    struct history* history_ = nullptr;
};

}  // namespace dbms
