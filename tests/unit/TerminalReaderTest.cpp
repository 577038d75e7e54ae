// The reader of a terminal without a line editor, fed through a pipe: the
// lines as typed, Enter on an empty line for a kept line, and an end of
// input that never turns into a wait without end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "TestSupport.h"
#include "app/TerminalReader.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

class TerminalReading : public testing::CapturedOutput {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
    void TearDown() override {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void type(const std::string& text) { ASSERT_EQ(::write(fds_[1], text.data(), text.size()), ssize_t(text.size())); }
    void hangUp() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    int input() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

TEST_F(TerminalReading, ReadsTheLinesAsTypedAndAKeptLineOnAnEmptyOne) {
    TerminalReader reader(input());
    std::string line;
    type("SHOW Food ;\n  \nshow T ;\n\nSHOW T ;\n\n");
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "SHOW Food ;");
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "  ");
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "show T ;");
    // Held: Enter on the next, empty line runs it.
    reader.keep(line);
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "show T ;");
    // Kept for the next line only: one typed instead takes its place.
    reader.keep("show T ;");
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "SHOW T ;");
    ASSERT_EQ(reader.nextLine(line), LineRead::Line);
    EXPECT_EQ(line, "");
}

// White space is what the tokenizer takes for it: a line of a vertical tab
// or a form feed (Ctrl-L) alone holds no token, and runs the line kept.
TEST_F(TerminalReading, ALineOfAnyWhiteSpaceRunsTheKeptLine) {
    TerminalReader reader(input());
    std::string line;
    for (const std::string blank : {"\v", "\f", " \t\r\f"}) {
        type(blank + "\n");
        reader.keep("show T ;");
        ASSERT_EQ(reader.nextLine(line), LineRead::Line);
        EXPECT_EQ(line, "show T ;") << "after a line of " << blank.size() << " white-space bytes";
        flushOutput();
        // Ctrl-L clears the screen.
        EXPECT_EQ(takeOutput(), blank.find('\f') == std::string::npos ? "" : "\033[H\033[2J");
    }
}

TEST_F(TerminalReading, EndsAtTheEndOfInputAlsoWithinALine) {
    TerminalReader reader(input());
    std::string line;
    type("SHOW Fo");
    hangUp();
    // The unfinished line is dropped, and the reader ends again when asked again.
    EXPECT_EQ(reader.nextLine(line), LineRead::End);
    EXPECT_EQ(reader.nextLine(line), LineRead::End);
}

}  // namespace
}  // namespace dbms
