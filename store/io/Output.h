#pragma once

#include <ostream>
#include <string_view>

#include "store/io/IoStatus.h"
#include "store/io/OutputBlock.h"

namespace dbms {

namespace output_detail {

// The block of standard output once it is made, while out() is not pointed
// elsewhere; null otherwise.
extern OutputBlock* direct;

void writeOutSlowly(std::string_view text);

}  // namespace output_detail

// Every message and display of the system goes to out(): standard output,
// collected in large blocks and written when the block is full or when
// flushOutput() is called (before the program waits for input, at the end of
// every outermost public call that writes, see OutputCall, and at exit). What the calling program wrote with std::cout
// or printf before a block is written goes out before it. What it still holds when a program ends normally (returns
// from main or calls std::exit) is written then, so a program that uses the store without calling flushOutput() loses
// nothing. Tests and tools may point it at a stream of their own.
std::ostream& out();

// Writes text to out() as it is, straight into the stream's buffer: for the
// texts written once a statement, which have nothing to format.
inline void writeOut(std::string_view text) {
    if (output_detail::direct == nullptr || !output_detail::direct->tryPut(text.data(), text.size())) {
        output_detail::writeOutSlowly(text);
    }
}

// Makes out() write to target until the next call; nullptr restores standard output.
void redirectOutput(std::ostream* target);

// Points out() at target for its lifetime, then back where it pointed
// before, however the scope is left (a failed test assertion included).
class OutputRedirect {
public:
    explicit OutputRedirect(std::ostream& target);
    ~OutputRedirect();
    OutputRedirect(const OutputRedirect&) = delete;
    OutputRedirect& operator=(const OutputRedirect&) = delete;

private:
    std::ostream* previous_;
};

// Writes what standard output holds. Returns the status of standard output:
// ok while every write to it has succeeded, else the first failure (its
// errno, IoOperation::Write, the path "standard output"), after which
// nothing more is written. Always ok while out() is pointed elsewhere.
const IoStatus& flushOutput();

// Held by every public call of the libraries that writes standard output
// (parse, par_line, Relation::display, Attribute::display, ...) while it
// runs. When the outermost one ends, what the calls wrote is written out,
// after what the caller wrote itself with std::cout or printf, so that a
// program of its own sees both in the order it made them; the calls within
// it write nothing out, so output stays in large blocks. A program that
// writes standard output itself before it waits for input (the dbms
// program) holds an OutputOwner for its whole run: then no call writes
// out. The count is the process's, as standard output is.
class OutputCall {
public:
    OutputCall() noexcept { ++depth; }
    ~OutputCall() {
        if (--depth == 0) flushOutput();
    }
    OutputCall(const OutputCall&) = delete;
    OutputCall& operator=(const OutputCall&) = delete;

private:
    friend class OutputOwner;
    static inline int depth = 0;
};

// While it lives, every public call that writes runs within it, and none
// writes standard output out: its owner does.
class OutputOwner {
public:
    OutputOwner() noexcept { ++OutputCall::depth; }
    ~OutputOwner() { --OutputCall::depth; }
    OutputOwner(const OutputOwner&) = delete;
    OutputOwner& operator=(const OutputOwner&) = delete;
};

// A message of a public call of the store, written as that call (OutputCall).
inline void writeOutCall(std::string_view text) {
    const OutputCall call;
    writeOut(text);
}

// Ends a run's output: flushes it and returns status, or, when standard
// output cannot be written, says so on standard error and returns 2.
int finishOutput(int status);

// True when the last byte given to standard output (written or still held)
// is a line end, or when nothing has been given to it yet.
bool outputAtLineStart();
// Writes what standard output holds, and notes that the screen's cursor
// begins a line now: a terminal's line discipline has echoed the line end
// of a line typed, which the program did not write itself.
void noteLineStarted();

// Writes "dbms: <message>" and a line end to standard error, after what
// standard output holds, so that the two keep their order at a terminal.
// Control bytes of the message are written as \xNN (see printableName).
// Allocates nothing, so that it can say that memory has run out.
void reportError(std::string_view message) noexcept;

}  // namespace dbms
