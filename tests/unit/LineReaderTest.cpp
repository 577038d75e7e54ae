// The line reader of standard input and of OPEN: taking the rest of a file
// into memory, so that a later rewrite of the file is not seen, and the bound
// on the length of a line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "store/detail/CommandHistory.h"
#include "store/io/FileDescriptor.h"
#include "store/io/LineReader.h"

namespace dbms {
namespace {

// A file in a private directory, holding text.
class ReaderFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratch_.create("dbms-linereader"));
        path_ = scratch_.at("db.txt");
    }
    // Writes text over the file where it is, as a SAVE in place does.
    void rewrite(const std::string& text) const {
        FileDescriptor file(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        ASSERT_TRUE(file.valid());
        ASSERT_TRUE(writeAll(file.get(), text.data(), text.size()).ok());
    }
    FileDescriptor openFile() const { return openForReading(path_).file; }
    static std::vector<std::string> rest(LineReader& reader) {
        std::vector<std::string> lines;
        std::string_view line;
        while (reader.nextLine(line)) lines.emplace_back(line);
        return lines;
    }

    testing::ScratchDirectory scratch_;
    std::string path_;
};

// Lines long enough that the file spans several of the reader's blocks.
std::string numberedLines(int count, const std::string& word) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += word + " " + std::to_string(i) + std::string(50, ' ') + ";\n";
    return text;
}

TEST_F(ReaderFile, TheRestTakenIntoMemoryIsTheTextTheFileHadThen) {
    const std::string old = numberedLines(5000, "OLD") + "last line without a line feed";
    rewrite(old);
    FileDescriptor file = openFile();
    LineReader reader(file.get());
    std::string_view line;
    ASSERT_TRUE(reader.nextLine(line));
    EXPECT_EQ(line, "OLD 1" + std::string(50, ' ') + ";");
    reader.readRest();
    file.reset();
    rewrite(numberedLines(9000, "NEW"));
    std::vector<std::string> lines = rest(reader);
    // The 4,999 lines after the first, and the last one.
    ASSERT_EQ(lines.size(), 5000U);
    EXPECT_EQ(lines[0], "OLD 2" + std::string(50, ' ') + ";");
    EXPECT_EQ(lines[4998], "OLD 5000" + std::string(50, ' ') + ";");
    EXPECT_EQ(lines.back(), "last line without a line feed");
    EXPECT_TRUE(reader.status().ok()) << reader.status().describe();
}

// A read that fails ends the input with the read's errno and the source
// named to the reader, whether read line by line or taken whole.
TEST_F(ReaderFile, AFailedReadEndsTheInputWithItsErrnoAndSource) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "rest held in memory" : "read block by block");
        // A directory opens for reading, but every read of it fails.
        FileDescriptor directory(::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_TRUE(directory.valid());
        LineReader reader(directory.get());
        reader.limitLineLength(1000, "dir.txt");
        if (held) reader.readRest();
        std::string_view line;
        EXPECT_FALSE(reader.nextLine(line));
        EXPECT_EQ(reader.status().error, EISDIR);
        EXPECT_EQ(reader.status().operation, IoOperation::Read);
        EXPECT_EQ(reader.status().path, "dir.txt");
    }
}

TEST_F(ReaderFile, TakingTheRestTwiceOrAtTheEndChangesNothing) {
    rewrite("a ;\nb ;\n");
    FileDescriptor file = openFile();
    LineReader reader(file.get());
    reader.readRest();
    reader.readRest();
    EXPECT_EQ(rest(reader), (std::vector<std::string>{"a ;", "b ;"}));
    reader.readRest();
    std::string_view line;
    EXPECT_FALSE(reader.nextLine(line));
}

// A line past the bound ends the input: what came before it is read, nothing after.
TEST_F(ReaderFile, ALinePastTheBoundEndsTheInputWithinABlockAndAcrossBlocks) {
    for (const std::size_t length : {std::size_t{300}, std::size_t{200000}}) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (held ? ", rest held in memory" : ", read block by block"));
            rewrite("short ;\n" + std::string(length, 'y') + "\nafter ;\n" + std::string(length, 'x'));
            FileDescriptor file = openFile();
            LineReader reader(file.get());
            reader.limitLineLength(100, "db.txt");
            if (held) reader.readRest();
            EXPECT_EQ(rest(reader), (std::vector<std::string>{"short ;"}));
            EXPECT_EQ(reader.skippedLines(), 1U);
        }
    }
}

TEST_F(ReaderFile, ALineOfExactlyTheBoundIsKept) {
    rewrite(std::string(100, 'z') + "\n" + std::string(101, 'z'));
    FileDescriptor file = openFile();
    LineReader reader(file.get());
    reader.limitLineLength(100, "db.txt");
    EXPECT_EQ(rest(reader), (std::vector<std::string>{std::string(100, 'z')}));
    EXPECT_EQ(reader.skippedLines(), 1U);
}

// Lines of every length around the steps in which the reader looks for the
// line feed (16 and 32 bytes), ending anywhere in and across its blocks, with
// and without a bound that some of them pass, and empty ones among them.
TEST_F(ReaderFile, LinesOfEveryLengthAreSplitAtTheirLineFeeds) {
    std::mt19937 random(20);
    std::uniform_int_distribution<int> lengthOf(0, 70);
    std::string text;
    std::vector<std::string> all;
    for (int i = 0; i < 6000; ++i) {
        std::string line(static_cast<std::size_t>(lengthOf(random)), 'a');
        for (char& c : line) c = static_cast<char>('a' + random() % 26);
        text += line + "\n";
        all.push_back(line);
    }
    text += "tail";
    all.emplace_back("tail");
    for (std::size_t bound : {SIZE_MAX, std::size_t{70}, std::size_t{31}}) {
        for (bool held : {false, true}) {
            SCOPED_TRACE("bound " + std::to_string(bound) + (held ? ", rest held in memory" : ", block by block"));
            std::vector<std::string> kept;
            std::size_t skipped = 0;
            // A line past the bound ends the input.
            for (const std::string& line : all) {
                if (line.size() > bound) {
                    skipped = 1;
                    break;
                }
                kept.push_back(line);
            }
            rewrite(text);
            FileDescriptor file = openFile();
            LineReader reader(file.get());
            if (bound != SIZE_MAX) reader.limitLineLength(bound, "db.txt");
            if (held) reader.readRest();
            EXPECT_EQ(rest(reader), kept);
            EXPECT_EQ(reader.skippedLines(), skipped);
        }
    }
}

// Lines read straight into the command history's room come back as lines read
// plainly and appended, whatever their lengths and wherever blocks and chunks
// of the history end; each that fits is read into the room, not copied again.
TEST_F(ReaderFile, LinesReadIntoTheHistorysRoomAreTheLinesOfTheFile) {
    std::mt19937 random(11);
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        const std::size_t length = i % 301 == 0 ? 70000 + random() % 3 : i % 53 == 0 ? 0 : random() % 200;
        std::string line(length, static_cast<char>('a' + i % 26));
        for (std::size_t k = 0; k < length; k += 37) line[k] = static_cast<char>(' ' + random() % 90);
        lines.push_back(line);
        text += line + "\n";
    }
    text += "last line without a feed";
    lines.emplace_back("last line without a feed");
    rewrite(text);

    FileDescriptor file = openFile();
    ASSERT_TRUE(file.valid());
    LineReader reader(file.get());
    CommandHistory history;
    std::size_t inRoom = 0;
    std::string_view line;
    for (;;) {
        const std::span<char> room = history.room();
        if (!reader.nextLine(line, room)) break;
        if (!room.empty() && line.data() == room.data()) {
            ASSERT_LE(line.size(), room.size());
            ++inRoom;
        }
        const std::string_view stored = history.append(line);
        ASSERT_EQ(stored, lines[history.size() - 1]) << history.size();
    }
    ASSERT_EQ(history.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(history[i], lines[i]) << i;
    // Most lines are short and land in the room.
    EXPECT_GT(inRoom, lines.size() / 2);
}

}  // namespace
}  // namespace dbms
