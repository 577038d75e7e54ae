#include "store/io/Output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

#include "store/io/Messages.h"

namespace dbms {
namespace {

// What a program that uses the libraries wrote itself with std::cout or
// printf, before the block that is written now: out first, so that the two
// keep the order they were made in. The dbms program writes neither, and
// costs one call per block.
void flushCallerStreams() {
    std::cout.flush();
    std::fflush(stdout);
}

// Standard output's block is room of its own, not from the heap: the
// message that memory has run out flushes standard output first.
std::array<char, std::size_t{1} << 16> standardRoom;

OutputBlock& standardBuffer() {
    static OutputBlock buffer(STDOUT_FILENO, "standard output", standardRoom, flushCallerStreams);
    // Registered once the buffer is made, so it runs before the buffer is
    // destroyed: what a program has written reaches standard output when it
    // ends normally, also when it never calls flushOutput().
    static const int flushAtExit = std::atexit([] { static_cast<void>(buffer.flush()); });
    static_cast<void>(flushAtExit);
    return buffer;
}

std::ostream& standardStream() {
    static std::ostream stream(&standardBuffer());
    return stream;
}

// Where out() points, and the buffer of standard output, are the process's,
// not a session's: a process has one standard output, and what every engine
// writes must reach it in the order it was made.
std::ostream* current = nullptr;
// standardBuffer() once it has been made, for writeOut, which runs a few times a statement.
OutputBlock* standard = nullptr;

void pointAt(std::ostream* target) {
    current = target;
    output_detail::direct = current == nullptr ? standard : nullptr;
}

}  // namespace

namespace output_detail {

OutputBlock* direct = nullptr;

void writeOutSlowly(std::string_view text) {
    if (current == nullptr) {
        if (standard == nullptr) {
            standard = &standardBuffer();
            direct = standard;
        }
        standard->append(text);
    } else {
        current->rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

}  // namespace output_detail

std::ostream& out() { return current != nullptr ? *current : standardStream(); }

void redirectOutput(std::ostream* target) { pointAt(target); }

OutputRedirect::OutputRedirect(std::ostream& target) : previous_(current) { pointAt(&target); }

OutputRedirect::~OutputRedirect() { pointAt(previous_); }

const IoStatus& flushOutput() {
    if (current != nullptr) {
        static const IoStatus kWritten;
        current->flush();
        return kWritten;
    }
    return standardBuffer().flush();
}

int finishOutput(int status) {
    const IoStatus& output = flushOutput();
    if (!output.ok()) {
        reportError(fillText(Message::WriteFailed, {output.reason()}));
        return 2;
    }
    return status;
}

bool outputAtLineStart() { return standardBuffer().atLineStart(); }

void noteLineStarted() { standardBuffer().noteLineStart(); }

void reportError(std::string_view message) noexcept {
    static const char kHex[] = "0123456789abcdef";
    flushOutput();
    flushCallerStreams();
    // Names and statement text in a message are the user's bytes: control
    // bytes are shown escaped, so that none can break the line or reach the
    // terminal as a code. Escaped piece by piece in room of its own: the
    // message may say that memory has run out.
    char shown[512];
    std::size_t used = 0;
    std::cerr.write("dbms: ", 6);
    for (char c : message) {
        if (used + 4 > sizeof shown) {
            std::cerr.write(shown, static_cast<std::streamsize>(used));
            used = 0;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown[used++] = '\\';
            shown[used++] = 'x';
            shown[used++] = kHex[byte >> 4];
            shown[used++] = kHex[byte & 0xf];
        } else {
            shown[used++] = c;
        }
    }
    shown[used++] = '\n';
    std::cerr.write(shown, static_cast<std::streamsize>(used));
    std::cerr.flush();
}

}  // namespace dbms
