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
// Both runs start in the same empty scratch directory, and a "/" in the input
// is read as "_". An input whose session here needs more than the bounds
// below (a memory budget, 200 history lines, 8 MB of output) is not run in
// the child, which has no memory budget; nor is it a finding. The children
// are forked by a fork server started in LLVMFuzzerInitialize (below).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include "fuzz/FuzzSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

// The program's main, compiled under this name for this target.
int dbmsProgramMain(int argc, char** argv);
// Writes the coverage profile of a coverage build; absent otherwise.
extern "C" int __llvm_profile_write_file(void) __attribute__((weak));

namespace {

constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;
constexpr std::size_t kMostHistory = 200;
constexpr std::size_t kMostOutput = std::size_t{8} << 20;
constexpr auto kMostChildTime = std::chrono::seconds(20);
constexpr std::string_view kPrompt = dbms::kText<dbms::Message::Prompt>;

std::string scratch;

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
                notes.afterLine(line, [&] { return lines; });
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

[[noreturn]] void runChild(int input, int output, int errors) {
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0) {
        ::_exit(120);
    }
    // One call where the kernel has it (Linux 5.9), else each descriptor the process may have.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }
    char name[] = "dbms";
    char* arguments[] = {name, nullptr};
    int status = dbmsProgramMain(1, arguments);
    std::cerr.flush();
    if (__llvm_profile_write_file != nullptr) __llvm_profile_write_file();
    ::_exit(status);
}

// The fork server: a process forked in LLVMFuzzerInitialize, while the
// fuzzer is still small, that forks each child in its place. Forking the
// grown fuzzer itself (its corpus, its coverage maps, ASan's shadow) cost
// most of an input's time in copying page tables. The server reads the
// child's standard input, output and error as descriptors sent over its
// socket, answers with the child's pid, and then with its wait status.
int forkServer = -1;

void sendMessage(int socket, const void* data, std::size_t size, const int* fds, std::size_t fdCount) {
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    if (fdCount > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fdCount * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fdCount * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, fdCount * sizeof(int));
    }
    if (::sendmsg(socket, &message, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) std::abort();
}

// A message of size bytes into data, and up to three descriptors into fds;
// false at the end of the socket.
bool receiveMessage(int socket, void* data, std::size_t size, int* fds) {
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    if (got != static_cast<ssize_t>(size)) std::abort();
    if (fds != nullptr) {
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr || header->cmsg_type != SCM_RIGHTS) std::abort();
        std::memcpy(fds, CMSG_DATA(header), 3 * sizeof(int));
    }
    return true;
}

[[noreturn]] void serveForks(int socket) {
    char request = 0;
    int fds[3];
    while (receiveMessage(socket, &request, 1, fds)) {
        const pid_t child = ::fork();
        if (child == 0) runChild(fds[0], fds[1], fds[2]);
        for (int fd : fds) ::close(fd);
        sendMessage(socket, &child, sizeof child, nullptr, 0);
        int rawStatus = 0;
        if (child < 0 || ::waitpid(child, &rawStatus, 0) != child) rawStatus = -1;
        sendMessage(socket, &rawStatus, sizeof rawStatus, nullptr, 0);
    }
    ::_exit(0);
}

void startForkServer() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t server = ::fork();
    if (server < 0) std::abort();
    if (server == 0) {
        ::close(ends[0]);
        if (::chdir(scratch.c_str()) != 0) ::_exit(121);
        serveForks(ends[1]);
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

// Runs the input through the program in a child; out is 0, 1 or 2 as in the header.
Run runChildProgram(const std::string& input, int out, int& rawStatus) {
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
    sendMessage(forkServer, &request, 1, childEnds, 3);
    pid_t child = -1;
    if (!receiveMessage(forkServer, &child, sizeof child, nullptr) || child < 0) std::abort();
    // The child's wait status, from the server, once the child has ended.
    auto waitChild = [&rawStatus] {
        if (!receiveMessage(forkServer, &rawStatus, sizeof rawStatus, nullptr) || rawStatus == -1) std::abort();
    };
    ::close(in[0]);
    ::close(childOutput);
    ::close(err[1]);

    Run run;
    int toChild = in[1];
    setNonBlocking(toChild);
    std::size_t written = 0;
    if (input.empty()) {
        ::close(toChild);
        toChild = -1;
    }
    int fromChild = stdoutPipe[0];
    int errorsOfChild = err[0];
    const auto deadline = std::chrono::steady_clock::now() + kMostChildTime;
    char buffer[1 << 16];
    while (fromChild >= 0 || errorsOfChild >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            waitChild();
            fail("the program did not end in time", Run{}, run, rawStatus);
        }
        pollfd fds[3];
        nfds_t count = 0;
        if (toChild >= 0) fds[count++] = {toChild, POLLOUT, 0};
        if (fromChild >= 0) fds[count++] = {fromChild, POLLIN, 0};
        if (errorsOfChild >= 0) fds[count++] = {errorsOfChild, POLLIN, 0};
        if (::poll(fds, count, 100) < 0 && errno != EINTR) std::abort();
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            int fd = fds[i].fd;
            if (fd == toChild) {
                ssize_t done = ::write(fd, input.data() + written, input.size() - written);
                if (done > 0) written += static_cast<std::size_t>(done);
                if ((done < 0 && errno != EAGAIN) || written == input.size()) {
                    ::close(toChild);
                    toChild = -1;
                }
                continue;
            }
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                (fd == fromChild ? run.output : run.errors).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EAGAIN) {
                ::close(fd);
                (fd == fromChild ? fromChild : errorsOfChild) = -1;
            }
        }
    }
    if (toChild >= 0) ::close(toChild);
    waitChild();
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
    std::atexit([] { ::rmdir(scratch.c_str()); });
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
    const dbms::fuzz::WorkingIn inScratch(scratch);
    const Run expected = runHere(input);
    dbms::fuzz::emptyWorkingDirectory();
    if (expected.withinBounds) {
        int rawStatus = 0;
        const Run child = runChildProgram(input, out, rawStatus);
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
        dbms::fuzz::emptyWorkingDirectory();
    }
    return 0;
}
