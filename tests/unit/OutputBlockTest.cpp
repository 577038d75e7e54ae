#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "store/io/OutputBlock.h"

namespace dbms {
namespace {

// Every byte of the file behind fd, from its start.
std::string readBack(int fd) {
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got <= 0) return text;
        text.append(block, static_cast<std::size_t>(got));
        at += got;
    }
}

// One way of giving the block a piece of text.
enum class Put { Append, Room, Stream, Bytes };

struct Piece {
    Put put;
    std::size_t size;
};

// Pieces of text given through every way in, in sizes around a block of 8
// bytes (less than what is left, exactly what is left, the block, more than
// the block), come out as the text given, in order, through a descriptor,
// through the room of the caller's own and into a string.
TEST(OutputBlock, GivesEveryPieceInOrderAcrossBlockEnds) {
    const std::vector<std::vector<Piece>> cases = {
        {{Put::Append, 3}, {Put::Append, 5}, {Put::Append, 1}},
        {{Put::Append, 7}, {Put::Append, 8}, {Put::Append, 20}, {Put::Append, 2}},
        {{Put::Bytes, 9}, {Put::Append, 0}, {Put::Bytes, 1}, {Put::Bytes, 15}},
        {{Put::Room, 3}, {Put::Room, 8}, {Put::Room, 30}, {Put::Append, 4}, {Put::Room, 1}},
        {{Put::Stream, 5}, {Put::Append, 6}, {Put::Stream, 17}, {Put::Stream, 1}},
    };
    int next = 0;
    auto textOf = [&next](std::size_t size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + next++ % 26);
        return text;
    };
    auto give = [](OutputBlock& block, const Piece& piece, const std::string& text) {
        switch (piece.put) {
            case Put::Append:
                block.append(text);
                break;
            case Put::Bytes:
                for (char c : text) block.append(c);
                break;
            case Put::Room:
                // Room asked for a byte more than is used, as the formats do.
                std::memcpy(block.room(text.size() + 1), text.data(), text.size());
                block.advance(text.size());
                break;
            case Put::Stream: {
                std::ostream stream(&block);
                stream << text;
                stream.flush();
                break;
            }
        }
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        std::string expected;
        std::vector<std::string> texts;
        for (const Piece& piece : cases[k]) {
            texts.push_back(textOf(piece.size));
            expected += texts.back();
        }
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::FILE* roomFile = std::tmpfile();
        ASSERT_NE(roomFile, nullptr);
        std::string collected;
        {
            OutputBlock owned(fileno(file), "out", 8);
            std::array<char, 8> room{};
            OutputBlock lent(fileno(roomFile), "out", room);
            OutputBlock collecting(collected);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                give(owned, cases[k][i], texts[i]);
                give(lent, cases[k][i], texts[i]);
                give(collecting, cases[k][i], texts[i]);
            }
            EXPECT_TRUE(owned.flush().ok());
            EXPECT_TRUE(lent.status().ok());
        }
        EXPECT_EQ(readBack(fileno(file)), expected);
        EXPECT_EQ(readBack(fileno(roomFile)), expected);
        EXPECT_EQ(collected, expected);
        std::fclose(file);
        std::fclose(roomFile);
    }
}

// The first write that fails is kept, named, and nothing is written after
// it, even where a write would succeed again.
TEST(OutputBlock, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        OutputBlock block(full, "the output", 4);
        block.append("first");
        const IoStatus& failed = block.flush();
        EXPECT_EQ(failed.error, ENOSPC);
        EXPECT_EQ(failed.operation, IoOperation::Write);
        EXPECT_EQ(failed.path, "the output");
        // The same descriptor now names a file that takes every write.
        ASSERT_EQ(::dup2(fileno(file), full), full);
        block.append("second, longer than the block");
        block.append('!');
        EXPECT_EQ(block.flush().error, ENOSPC);
    }
    EXPECT_EQ(readBack(fileno(file)), "");
    ::close(full);
    std::fclose(file);
}

// The call given to run before each block is written runs once a block
// written, before its bytes, and not for a flush with nothing held.
TEST(OutputBlock, CallsBeforeWriteOnceForEachBlockWritten) {
    static std::FILE* file = nullptr;
    static std::vector<std::size_t> seenBefore;
    file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    seenBefore.clear();
    std::array<char, 4> room{};
    {
        OutputBlock block(fileno(file), "out", room, [] { seenBefore.push_back(readBack(fileno(file)).size()); });
        EXPECT_TRUE(block.flush().ok());
        block.append("ab");
        block.append("cde");         // does not fit: "ab" is written, then "cde" held
        block.append("0123456789");  // "cde", then the long text uncopied
        EXPECT_TRUE(block.flush().ok());
        EXPECT_TRUE(block.flush().ok());
    }
    EXPECT_EQ(readBack(fileno(file)), "abcde0123456789");
    EXPECT_EQ(seenBefore, (std::vector<std::size_t>{0, 2, 5}));
    std::fclose(file);
}

// Whether the next byte begins a line, from what is held or else from the
// last byte written; noteLineStart says a line begins whatever was written.
TEST(OutputBlock, TellsWhetherTheNextByteBeginsALine) {
    std::string collected;
    OutputBlock block(collected);
    EXPECT_TRUE(block.atLineStart());
    block.append("a");
    EXPECT_FALSE(block.atLineStart());
    block.append("b\n");
    EXPECT_TRUE(block.atLineStart());
    EXPECT_TRUE(block.flush().ok());
    EXPECT_TRUE(block.atLineStart());
    block.append("prompt> ");
    EXPECT_TRUE(block.flush().ok());
    EXPECT_FALSE(block.atLineStart());
    block.noteLineStart();
    EXPECT_TRUE(block.atLineStart());
    EXPECT_EQ(collected, "ab\nprompt> ");
}

}  // namespace
}  // namespace dbms
