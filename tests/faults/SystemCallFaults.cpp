/*
 * Stands in for the C library's file calls in a test program: each function here first asks
 * whether the call is to fail, and otherwise makes the system call itself through syscall().
 * failCall() writes a rule for a kind of call, and faultFor(), called by the replacements, counts
 * the call and compares the count with that rule. The switches for unnamed files and for /proc are
 * tested before the count, so a call they refuse is neither counted nor matched with a rule.
 * Rules, counts and switches are globals that last until reset(), so one test's faults reach the
 * next unless it is called between them.
 */
#include "SystemCallFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace dbms::faults {
namespace {

// nth is a count since the last reset, not a distance from now: failCall() adds the calls already
// made. As the first call makes the count 1, 0 is free to mean no rule.
struct Rule {
    unsigned nth = 0;  // 0: none
    int error = 0;
    bool sticky = false;
};

std::array<Rule, kCalls> rules{};
std::array<unsigned, kCalls> made{};
bool unnamedRefused = false;
bool procHidden = false;
std::size_t mostPerTransfer = 0;

// Counts the call; the errno it is to fail with, or 0.
int faultFor(Call call) {
    const auto index = static_cast<std::size_t>(call);
    // Counted before the rule is looked at, so callsMade() includes the calls that a rule made
    // fail.
    unsigned count = ++made[index];
    const Rule& rule = rules[index];
    if (rule.nth == 0) return 0;
    // With nth 3, the third call alone fails; with sticky as well, the third, fourth and every
    // later one do.
    return count == rule.nth || (rule.sticky && count > rule.nth) ? rule.error : 0;
}

// Returns long so that the replacements returning ssize_t pass it on as it is, and those returning
// int cast it.
long failWith(int error) {
    errno = error;
    return -1;
}

// With a limit of 10, a caller that moves 25 bytes and goes on after each short transfer gets 10,
// 10 and 5.
std::size_t limited(std::size_t count) {
    return mostPerTransfer != 0 && count > mostPerTransfer ? mostPerTransfer : count;
}

// Compares the 13 characters of the prefix only, so both the directory and a name in it, such as
// /proc/self/fd/7, match.
bool throughProc(const char* path) { return path != nullptr && std::strncmp(path, "/proc/self/fd", 13) == 0; }

// False when fstat fails too, so fsync of a bad descriptor counts as Call::Sync and gets its error
// from the kernel.
bool isDirectory(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

long openAt(int directory, const char* path, int flags, mode_t mode) {
    // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits must be compared: a test for any
    // of them would take every open of a directory for an unnamed file. For the same reason Create
    // is chosen before OpenDirectory below.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (unnamed && unnamedRefused) return failWith(EOPNOTSUPP);
    const Call call = unnamed || (flags & O_CREAT) != 0 ? Call::Create
                      : (flags & O_DIRECTORY) != 0      ? Call::OpenDirectory
                                                        : Call::Open;
    if (int error = faultFor(call); error != 0) return failWith(error);
    return ::syscall(SYS_openat, directory, path, flags, mode);
}

// The mode is read only where the flags oblige the caller to pass one; reading an argument that
// was not passed is undefined.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

void failCall(Call call, unsigned nth, int error, bool sticky) {
    // A call that a signal interrupts, or that finds a list grown since its
    // size was asked, is made again, and neither goes on for ever.
    if (error == EINTR || error == ERANGE) sticky = false;
    // After 5 calls, nth 1 is stored as 6, which the next call reaches.
    rules[static_cast<std::size_t>(call)] = Rule{made[static_cast<std::size_t>(call)] + nth, error, sticky};
}
void noUnnamedFiles(bool on) { unnamedRefused = on; }
void noProc(bool on) { procHidden = on; }
void shortTransfers(std::size_t most) { mostPerTransfer = most; }
unsigned callsMade(Call call) { return made[static_cast<std::size_t>(call)]; }

// Rules and counts go together: a rule kept while its count went back to 0 would fire at a later
// call than was asked for.
void reset() {
    rules = {};
    made = {};
    unnamedRefused = procHidden = false;
    mostPerTransfer = 0;
}

}  // namespace dbms::faults

using dbms::faults::Call;
using dbms::faults::failWith;
using dbms::faults::faultFor;

// NOLINTBEGIN: these are the C library's own names and signatures.
extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = dbms::faults::modeOf(flags, arguments);
    va_end(arguments);
    return static_cast<int>(dbms::faults::openAt(AT_FDCWD, path, flags, mode));
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = dbms::faults::modeOf(flags, arguments);
    va_end(arguments);
    return static_cast<int>(dbms::faults::openAt(directory, path, flags, mode));
}

ssize_t write(int fd, const void* data, size_t count) {
    // The fault comes before the system call, so a write that fails here has written nothing.
    if (int error = faultFor(Call::Write); error != 0) return failWith(error);
    return ::syscall(SYS_write, fd, data, dbms::faults::limited(count));
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    if (int error = faultFor(Call::Write); error != 0) return failWith(error);
    return ::syscall(SYS_pwrite64, fd, data, dbms::faults::limited(count), offset);
}

ssize_t pread(int fd, void* data, size_t count, off_t offset) {
    if (int error = faultFor(Call::Read); error != 0) return failWith(error);
    return ::syscall(SYS_pread64, fd, data, dbms::faults::limited(count), offset);
}

int fsync(int fd) {
    // One function serves two kinds of call, so the descriptor is looked at to tell which rule
    // applies.
    if (int error = faultFor(dbms::faults::isDirectory(fd) ? Call::SyncDirectory : Call::Sync); error != 0) {
        return static_cast<int>(failWith(error));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

int syncfs(int fd) {
    if (int error = faultFor(Call::SyncFileSystem); error != 0) return static_cast<int>(failWith(error));
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

int renameat(int from, const char* oldName, int to, const char* newName) {
    if (int error = faultFor(Call::Rename); error != 0) return static_cast<int>(failWith(error));
    // With flags 0, renameat2 does what renameat does, replacing a file of the new name.
    return static_cast<int>(::syscall(SYS_renameat2, from, oldName, to, newName, 0));
}

int linkat(int from, const char* oldName, int to, const char* newName, int flags) {
    if (dbms::faults::procHidden && dbms::faults::throughProc(oldName)) return static_cast<int>(failWith(ENOENT));
    if (int error = faultFor(Call::Link); error != 0) return static_cast<int>(failWith(error));
    return static_cast<int>(::syscall(SYS_linkat, from, oldName, to, newName, flags));
}

int access(const char* path, int mode) {
    if (dbms::faults::procHidden && dbms::faults::throughProc(path)) return static_cast<int>(failWith(ENOENT));
    return static_cast<int>(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}

int ftruncate(int fd, off_t length) {
    if (int error = faultFor(Call::Truncate); error != 0) return static_cast<int>(failWith(error));
    return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (int error = faultFor(Call::Allocate); error != 0) return static_cast<int>(failWith(error));
    return static_cast<int>(::syscall(SYS_fallocate, fd, mode, offset, length));
}

ssize_t flistxattr(int fd, char* list, size_t size) {
    // A size of 0 only asks how much room is needed. It passes uncounted, so the nth call of a
    // rule is the nth that fetches names.
    if (size != 0) {
        if (int error = faultFor(Call::ListAttributes); error != 0) return failWith(error);
    }
    return ::syscall(SYS_flistxattr, fd, list, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    // As in flistxattr, asking for the size is neither counted nor made to fail.
    if (size != 0) {
        if (int error = faultFor(Call::GetAttribute); error != 0) return failWith(error);
    }
    return ::syscall(SYS_fgetxattr, fd, name, value, size);
}

}  // extern "C"
// NOLINTEND
