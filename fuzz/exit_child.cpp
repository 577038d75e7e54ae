// The fork server of fuzz_exit, a program of its own beside the target:
// started once by the target with the number of its end of a socket as its
// one argument ("--serve=FD"), it forks for each request a child that runs
// the dbms program's main (app/test.cpp, compiled under another name) over
// the three descriptors the request carried (fuzz/ForkServer.h).
//
// A program of its own rather than a fork of the fuzzer, so that the
// children have AddressSanitizer options of their own (below) and no
// libFuzzer in their address space; and a fork for each input rather than
// an exec, which would cost AddressSanitizer's start-up each time, more than
// a whole input otherwise.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "fuzz/ForkServer.h"

// The program's main, compiled under this name for this program.
int dbmsProgramMain(int argc, char** argv);
// Write the coverage profile of a coverage build, and name its file anew
// from its pattern; absent otherwise.
extern "C" int __llvm_profile_write_file(void) __attribute__((weak));
extern "C" void __llvm_profile_set_filename(const char*) __attribute__((weak));

// AddressSanitizer's quarantine as in fuzz_exit (see there). No stack is
// kept of where a block was allocated or freed, and new blocks are not
// filled: each new stack recorded wrote a fresh page of the stack depot's
// table, in every child, half of a child's page faults. A report still names
// the bad access and its stack.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "quarantine_size_mb=16:malloc_context_size=0:max_malloc_fill_size=0";
}

namespace {

// The profile's file is named once, when the server starts, with its pid
// for the pattern's %p: each child's profile would go over the one before.
// The name given here has the child's pid in their place (the runtime
// ignores a pattern that is the one it has).
void nameProfileForThisProcess() {
    const char* pattern = std::getenv("LLVM_PROFILE_FILE");
    if (__llvm_profile_set_filename == nullptr || pattern == nullptr) return;
    static std::string name;
    const std::string pid = std::to_string(::getpid());
    for (const char* at = pattern; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 'p') {
            name += pid;
            ++at;
        } else {
            name += *at;
        }
    }
    __llvm_profile_set_filename(name.c_str());
}

[[noreturn]] void runChild(const int* fds) {
    if (::dup2(fds[0], STDIN_FILENO) < 0 || ::dup2(fds[1], STDOUT_FILENO) < 0 || ::dup2(fds[2], STDERR_FILENO) < 0) {
        ::_exit(120);
    }
    // One call where the kernel has it (Linux 5.9), else each descriptor the process may have.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }
    char name[] = "dbms";
    char* arguments[] = {name, nullptr};
    nameProfileForThisProcess();
    const int status = dbmsProgramMain(1, arguments);
    std::cerr.flush();
    if (__llvm_profile_write_file != nullptr) __llvm_profile_write_file();
    ::_exit(status);
}

[[noreturn]] void serveForks(int socket) {
    char request = 0;
    int fds[dbms::fuzz::kChildDescriptors];
    while (dbms::fuzz::receiveMessage(socket, &request, 1, fds)) {
        const pid_t child = ::fork();
        if (child == 0) runChild(fds);
        for (const int fd : fds) ::close(fd);
        dbms::fuzz::sendMessage(socket, &child, sizeof child, nullptr, 0);
        int rawStatus = 0;
        if (child < 0 || ::waitpid(child, &rawStatus, 0) != child) rawStatus = -1;
        dbms::fuzz::sendMessage(socket, &rawStatus, sizeof rawStatus, nullptr, 0);
    }
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kServe = "--serve=";
    if (argc != 2 || std::string_view(argv[1]).substr(0, kServe.size()) != kServe) {
        std::fputs("usage: dbms_exit_child --serve=FD (started by fuzz_exit)\n", stderr);
        return 2;
    }
    serveForks(std::atoi(argv[1] + kServe.size()));
}
