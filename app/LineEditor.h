#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/LineRead.h"
#include "store/io/Messages.h"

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

    using Read = LineRead;
    // Editline writes the prompt itself, when nextLine() reads.
    void prompt() const {}
    // Shows the prompt and reads one line as typed, without its line feed.
    // The line starts as the text given to keep() before, if any.
    Read nextLine(std::string& line);
    // The next line starts as text, for the person to edit or enter again.
    void keep(const std::string& text);
    // How a kept line is run again, for the warning that keeps it.
    static std::string_view rerunAdvice() { return kText<Message::RerunEdited>; }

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
