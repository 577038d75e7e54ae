// libFuzzer target: runs the input through the program's real prompt loop
// (app/test.cpp, its main renamed) in a child process whose standard input,
// output and error are pipes, and checks how the run ends against the same
// session run here on the library:
//   - standard output, byte for byte, and the exit status are the same;
//   - standard error holds whole lines that each begin "dbms: ", the same;
// and, chosen by the first byte of the input (the rest are the lines):
//   0  standard output is a pipe that is read to the end;
//   1  standard output is /dev/full: status 2 and one line that says so;
//   2  standard output is a pipe nobody reads: the run ends quietly, by SIGPIPE.
// The two runs go on at once, each in an empty scratch directory of its own,
// and a "/" in the input is read as "_". An input whose session here needs
// more than the bounds below (a memory budget, 200 history lines, 8 MB of
// output) is not run to its end in the child, which has no memory budget:
// the child is killed; nor is it a finding. The children are forked by a
// fork server, a program of its own (fuzz/exit_child.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/DemoTables.h"
#include "app/ScriptNotes.h"
#include "fuzz/ForkServer.h"
#include "fuzz/FuzzSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace {

constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;
constexpr std::size_t kMostHistory = 200;
constexpr std::size_t kMostOutput = std::size_t{8} << 20;
constexpr auto kMostChildTime = std::chrono::seconds(20);
constexpr std::string_view kPrompt = dbms::kText<dbms::Message::Prompt>;

// Where the session here runs, and where the children do: the two run at
// once.
std::string scratch;
std::string childScratch;

struct Run {
    std::string output;
    std::string errors;
    int status = 0;
    bool withinBounds = true;
};

// The session on the library, as the prompt loop runs it: a prompt before
// every line, a line at a time, until the input ends or a statement ends the
// run, and the notes on standard error about the lines of the script.
Run runHere(const std::string& input) {
    Run run;
    std::ostringstream output;
    std::ostringstream errors;
    std::streambuf* standardError = std::cerr.rdbuf(errors.rdbuf());
    {
        dbms::OutputRedirect redirect(output);
        dbms::RunEndCatcher catchesRunEnd;
        dbms::DBEngine engine;
        engine.setMemoryBudget(kMemoryBudget);
        dbms::buildDemoTables(engine);
        int status = 0;
        dbms::Session session;
        dbms::ScriptNotes notes(engine, session);
        std::size_t lines = 0;
        try {
            dbms::writeOut(kPrompt);
            std::size_t start = 0;
            while (start < input.size()) {
                if (engine.viewCommands().size() > kMostHistory || output.tellp() > std::streamoff(kMostOutput)) {
                    run.withinBounds = false;
                    break;
                }
                std::size_t feed = input.find('\n', start);
                std::size_t end = feed == std::string::npos ? input.size() : feed;
                const std::string_view line = std::string_view(input).substr(start, end - start);
                ++lines;
                dbms::parseLine(line, engine, session);
                notes.afterLine(session, line, [&] { return lines; });
                dbms::writeOut(kPrompt);
                start = end + 1;
            }
        } catch (const dbms::RunEnd& end) {
            status = end.status();
            notes.atRunEnd(lines, status);
        }
        run.status = dbms::finishRun(status, engine);
    }
    std::cerr.rdbuf(standardError);
    run.output = output.str();
    run.errors = errors.str();
    if (run.output.size() > kMostOutput || run.errors.find("not enough memory") != std::string::npos) {
        run.withinBounds = false;
    }
    return run;
}

// The fork server, dbms_exit_child beside this target (fuzz/exit_child.cpp),
// started in LLVMFuzzerInitialize in the children's scratch directory: for each input
// it gets the child's standard input, output and error, and answers with
// the child's pid (for the time-out's SIGKILL) and then its wait status.
int forkServer = -1;

std::string programBesideThis(const char* name) {
    char path[4096];
    const ssize_t got = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (got <= 0) std::abort();
    std::string beside(path, static_cast<std::size_t>(got));
    beside.erase(beside.rfind('/') + 1);
    return beside + name;
}

void startForkServer() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    // The server's end stays open across its exec; this end does not.
    if (::fcntl(ends[1], F_SETFD, 0) != 0) std::abort();
    const std::string program = programBesideThis("dbms_exit_child");
    std::string serve = "--serve=" + std::to_string(ends[1]);
    char* arguments[] = {const_cast<char*>(program.c_str()), serve.data(), nullptr};
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) std::abort();
    ::posix_spawn_file_actions_addchdir_np(&actions, childScratch.c_str());
    pid_t server = -1;
    const int failed = ::posix_spawn(&server, program.c_str(), &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "fuzz_exit: cannot start %s: %s\n", program.c_str(), std::strerror(failed));
        std::exit(1);
    }
    ::close(ends[1]);
    forkServer = ends[0];
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

[[noreturn]] void fail(const char* what, const Run& expected, const Run& child, int rawStatus) {
    std::fprintf(stderr,
                 "fuzz_exit: %s\n--- status here %d, child wait status %d\n--- standard error here:\n%s"
                 "--- child's standard error:\n%s--- output here (%zu bytes), child's (%zu bytes)\n",
                 what, expected.status, rawStatus, expected.errors.c_str(), child.errors.c_str(),
                 expected.output.size(), child.output.size());
    std::size_t at = 0;
    while (at < expected.output.size() && at < child.output.size() && expected.output[at] == child.output[at]) ++at;
    std::fprintf(stderr, "first difference at byte %zu\n", at);
    std::abort();
}

bool linesOfTheProgram(const std::string& errors) {
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t feed = errors.find('\n', start);
        if (feed == std::string::npos) return false;
        if (errors.compare(start, 6, "dbms: ") != 0) return false;
        start = feed + 1;
    }
    return true;
}

// A child running the program, and this process's ends of its pipes (-1
// once closed).
struct Child {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    int errorsOfChild = -1;
    std::size_t written = 0;
};

// Writes to the child what its pipe takes now; closes the pipe at the end of
// the input, or when the child has stopped reading.
void feedChild(Child& child, const std::string& input) {
    if (child.toChild < 0) return;
    ssize_t done = 0;
    while (child.written < input.size() &&
           (done = ::write(child.toChild, input.data() + child.written, input.size() - child.written)) > 0) {
        child.written += static_cast<std::size_t>(done);
    }
    if (child.written == input.size() || (done < 0 && errno != EAGAIN)) {
        ::close(child.toChild);
        child.toChild = -1;
    }
}

// Starts the program on the input in a child, in the server's scratch
// directory, and gives it as much of the input as its pipe takes: the child
// runs while this process runs the same session on the library. out is 0, 1
// or 2 as in the header.
Child startChildProgram(const std::string& input, int out) {
    int in[2];
    int stdoutPipe[2] = {-1, -1};
    int err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0) std::abort();
    int childOutput = -1;
    if (out == 1) {
        childOutput = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (childOutput < 0) std::abort();
    } else {
        if (::pipe(stdoutPipe) != 0) std::abort();
        childOutput = stdoutPipe[1];
        if (out == 2) {
            ::close(stdoutPipe[0]);
            stdoutPipe[0] = -1;
        }
    }
    const int childEnds[3] = {in[0], childOutput, err[1]};
    const char request = 'r';
    dbms::fuzz::sendMessage(forkServer, &request, 1, childEnds, 3);
    Child child;
    if (!dbms::fuzz::receiveMessage(forkServer, &child.pid, sizeof child.pid, nullptr) || child.pid < 0) std::abort();
    ::close(in[0]);
    ::close(childOutput);
    ::close(err[1]);
    child.toChild = in[1];
    child.fromChild = stdoutPipe[0];
    child.errorsOfChild = err[0];
    setNonBlocking(child.toChild);
    feedChild(child, input);
    return child;
}

// The child's wait status, from the server, once the child has ended.
int waitChild() {
    int rawStatus = -1;
    if (!dbms::fuzz::receiveMessage(forkServer, &rawStatus, sizeof rawStatus, nullptr) || rawStatus == -1) std::abort();
    return rawStatus;
}

void closePipes(Child& child) {
    for (int* fd : {&child.toChild, &child.fromChild, &child.errorsOfChild}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Ends a child whose input is not to be run (see the header), and empties
// the scratch directory of what it wrote.
void abandonChild(Child& child) {
    ::kill(child.pid, SIGKILL);
    closePipes(child);
    waitChild();
    const dbms::fuzz::WorkingIn inChildScratch(childScratch);
    dbms::fuzz::emptyWorkingDirectory();
}

// Feeds the child the rest of its input and reads its output to the end,
// and then its wait status.
Run finishChildProgram(Child& child, const std::string& input, int& rawStatus) {
    Run run;
    const auto deadline = std::chrono::steady_clock::now() + kMostChildTime;
    char buffer[1 << 16];
    while (child.fromChild >= 0 || child.errorsOfChild >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child.pid, SIGKILL);
            closePipes(child);
            rawStatus = waitChild();
            fail("the program did not end in time", Run{}, run, rawStatus);
        }
        pollfd fds[3];
        nfds_t count = 0;
        if (child.toChild >= 0) fds[count++] = {child.toChild, POLLOUT, 0};
        if (child.fromChild >= 0) fds[count++] = {child.fromChild, POLLIN, 0};
        if (child.errorsOfChild >= 0) fds[count++] = {child.errorsOfChild, POLLIN, 0};
        if (::poll(fds, count, 100) < 0 && errno != EINTR) std::abort();
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            const int fd = fds[i].fd;
            if (fd == child.toChild) {
                feedChild(child, input);
                continue;
            }
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                (fd == child.fromChild ? run.output : run.errors).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EAGAIN) {
                ::close(fd);
                (fd == child.fromChild ? child.fromChild : child.errorsOfChild) = -1;
            }
        }
    }
    closePipes(child);
    rawStatus = waitChild();
    run.status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
    return run;
}

}  // namespace

// AddressSanitizer's quarantine of freed memory is 256 MB by default: each
// input here frees many blocks of file text and relations, and a full
// quarantine makes every free a walk and every fork a copy of its pages.
// 16 MB still holds what a use after free of one statement reaches.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch = dbms::fuzz::makeScratchDirectory("dbms-exit");
    childScratch = dbms::fuzz::makeScratchDirectory("dbms-exit-child");
    // A child that stops reading its input makes the writes to it fail.
    std::signal(SIGPIPE, SIG_IGN);
    startForkServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int out = data[0] % 3;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (char& c : input) {
        if (c == '/') c = '_';
    }
    Child running = startChildProgram(input, out);
    const dbms::fuzz::WorkingIn inScratch(scratch);
    const Run expected = runHere(input);
    dbms::fuzz::emptyWorkingDirectory();
    if (!expected.withinBounds) {
        abandonChild(running);
        return 0;
    }
    {
        int rawStatus = 0;
        const Run child = finishChildProgram(running, input, rawStatus);
        if (!linesOfTheProgram(child.errors))
            fail("standard error holds more than dbms: lines", expected, child, rawStatus);
        if (out == 0) {
            if (!WIFEXITED(rawStatus)) fail("the program did not exit", expected, child, rawStatus);
            if (child.status != expected.status) fail("the exit status differs", expected, child, rawStatus);
            if (child.output != expected.output) fail("standard output differs", expected, child, rawStatus);
            if (child.errors != expected.errors) fail("standard error differs", expected, child, rawStatus);
        } else if (out == 1) {
            if (child.status != 2 || child.errors != "dbms: cannot write standard output: No space left on device\n") {
                fail("a full standard output is not reported once with status 2", expected, child, rawStatus);
            }
        } else if (!WIFSIGNALED(rawStatus) || WTERMSIG(rawStatus) != SIGPIPE || !child.errors.empty()) {
            fail("a reader that went away does not end the run quietly", expected, child, rawStatus);
        }
        const dbms::fuzz::WorkingIn inChildScratch(childScratch);
        dbms::fuzz::emptyWorkingDirectory();
    }
    return 0;
}
