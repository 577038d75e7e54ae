// libFuzzer target: runs statements with memory exhausted and kept so. From
// the n-th allocation on every operator new fails (fuzz/FailingAllocator.h),
// n the second and third bytes of the input (little-endian); the first byte
// picks what runs, the rest are the lines:
//   0  a session on the library, here, failing in this thread;
//   1  the program's prompt loop (app/test.cpp, its main renamed) in a child
//      process, the lines its standard input, failing in every thread;
//   2  dbms-file check of the lines as a script, in a child;
//   3  dbms-file show of the lines as a database file, in a child.
// Whatever fails, nothing aborts: the run ends with a status of its own
// (never a signal), standard error holds only whole lines of the program
// ("dbms: " or "dbms-file: "), and a run that said it ran out of memory
// does not end with status 0. A "/" in the input is read as "_", so that
// every file stays in the scratch directory.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/DemoTables.h"
#include "fuzz/FailingAllocator.h"
#include "fuzz/FuzzSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"

// The programs' mains, compiled under these names for this target.
int dbmsProgramMain(int argc, char** argv);
int dbmsFileMain(int argc, char** argv);
// Writes the coverage profile of a coverage build; absent otherwise.
extern "C" int __llvm_profile_write_file(void) __attribute__((weak));

namespace {

constexpr std::size_t kMemoryLimit = std::size_t{64} << 20;
constexpr unsigned kMostChildSeconds = 20;
constexpr std::string_view kOutOfMemory = "not enough memory";

std::string scratch;

// Standard error of the session here, kept in room of its own: the stream
// must not allocate while memory is exhausted.
class FixedSink : public dbms::fuzz::ByteSink {
public:
    std::string_view text() const { return {room_, used_}; }
    void clear() { used_ = 0; }

protected:
    void add(char c) override {
        if (used_ < sizeof room_) room_[used_++] = c;
    }

private:
    char room_[1 << 18];
    std::size_t used_ = 0;
};

FixedSink& errorSink() {
    static FixedSink sink;
    return sink;
}

// Checks what a run wrote on standard error and its status.
void checkRun(std::string_view errors, int status, std::string_view prefix, const char* what) {
    std::size_t start = 0;
    while (start < errors.size()) {
        const std::size_t feed = errors.find('\n', start);
        if (feed == std::string_view::npos) {
            std::fprintf(stderr, "%s: standard error ends in a torn line\n", what);
            std::abort();
        }
        const std::string_view line = errors.substr(start, feed - start);
        if (line.substr(0, prefix.size()) != prefix && line.substr(0, 6) != "dbms: ") {
            std::fprintf(stderr, "%s: a line of standard error not of the program's own: %.*s\n", what,
                         static_cast<int>(line.size() > 200 ? 200 : line.size()), line.data());
            std::abort();
        }
        // A message begun twice, one inside the other; the user's own bytes,
        // quoted later in a line, may hold the same text.
        if (line.starts_with("dbms: dbms: ") || line.starts_with("dbms-file: dbms: ") ||
            line.starts_with("dbms-file: dbms-file: ")) {
            std::fprintf(stderr, "%s: a torn message: %.*s\n", what, static_cast<int>(line.size()), line.data());
            std::abort();
        }
        start = feed + 1;
    }
    if (errors.find(kOutOfMemory) != std::string_view::npos && status == 0) {
        std::fprintf(stderr, "%s: status 0 after running out of memory\n", what);
        std::abort();
    }
}

void runHere(std::string_view lines, long allowed) {
    FixedSink& errors = errorSink();
    errors.clear();
    std::streambuf* standardError = std::cerr.rdbuf(&errors);
    int status = 0;
    {
        dbms::OutputRedirect redirect(dbms::fuzz::discardStream());
        dbms::RunEndCatcher catchesRunEnd;
        dbms::DBEngine engine;
        // The worker threads would allocate where this thread's failures do not reach.
        engine.setWorkerThreads(1);
        dbms::buildDemoTables(engine);
        dbms::fuzz::failsHere(allowed);
        try {
            std::size_t start = 0;
            while (start < lines.size()) {
                const std::size_t feed = lines.find('\n', start);
                const std::size_t end = feed == std::string_view::npos ? lines.size() : feed;
                dbms::parseLine(lines.substr(start, end - start), engine);
                start = end + 1;
            }
        } catch (const dbms::RunEnd& end) {
            status = end.status();
        }
        status = dbms::finishRun(status, engine);
        dbms::fuzz::allocatesAgain();
    }
    std::cerr.clear();
    std::cerr.rdbuf(standardError);
    checkRun(errors.text(), status, "dbms: ", "the session");
}

// Runs main with arguments in a child whose standard input is the file
// input, standard output /dev/null and standard error the file "errors";
// every allocation from the (allowed + 1)-th on fails. Returns its status,
// or -1 when it was too slow (not a finding of this target).
int runChild(int (*main)(int, char**), char** arguments, int count, const char* input, long allowed) {
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        const int in = ::open(input, O_RDONLY | O_CLOEXEC);
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int err = ::open("errors", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(120);
        }
        ::alarm(kMostChildSeconds);
        dbms::fuzz::failsEverywhere(allowed);
        const int status = main(count, arguments);
        std::cerr.flush();
        std::fflush(stdout);
        dbms::fuzz::allocatesAgain();
        if (__llvm_profile_write_file != nullptr) __llvm_profile_write_file();
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return -1;
    if (!WIFEXITED(status)) {
        std::fprintf(stderr, "the child ended by signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        std::abort();
    }
    return WEXITSTATUS(status);
}

std::string fileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const char* path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void runInChild(unsigned mode, std::string_view lines, long allowed) {
    char dbms[] = "dbms";
    char dbmsFile[] = "dbms-file";
    char check[] = "check";
    char show[] = "show";
    char script[] = "script.in";
    char database[] = "db";
    int status = 0;
    if (mode == 1) {
        writeFile("input", lines);
        char* arguments[] = {dbms, nullptr};
        status = runChild(dbmsProgramMain, arguments, 1, "input", allowed);
    } else if (mode == 2) {
        writeFile("script.in", lines);
        char* arguments[] = {dbmsFile, check, script, nullptr};
        status = runChild(dbmsFileMain, arguments, 3, "/dev/null", allowed);
    } else {
        writeFile("db.txt", lines);
        char* arguments[] = {dbmsFile, show, database, nullptr};
        status = runChild(dbmsFileMain, arguments, 3, "/dev/null", allowed);
    }
    if (status < 0) return;
    checkRun(fileText("errors"), status,
             mode == 1 ? "dbms: " : "dbms-file: ", mode == 1 ? "the prompt loop" : "dbms-file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch = dbms::fuzz::makeScratchDirectory("dbms-fuzz-memory");
    // Blocks of a megabyte or more are pages of their own, which operator new
    // does not give: the limit keeps them small.
    dbms::setMemoryLimit(kMemoryLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned mode = data[0] % 4;
    const long allowed = static_cast<long>(data[1]) | (static_cast<long>(data[2]) << 8);
    std::string lines(reinterpret_cast<const char*>(data) + 3, size - 3);
    for (char& c : lines) {
        if (c == '/') c = '_';
    }
    const dbms::fuzz::WorkingIn inScratch(scratch);
    dbms::fuzz::emptyWorkingDirectory();
    if (mode == 0) {
        runHere(lines, allowed);
    } else {
        runInChild(mode, lines, allowed);
    }
    return 0;
}
