#pragma once

// Failing system calls on purpose, for the programs that test how SAVE meets
// them (tests/unit/SaveFaultTest.cpp, fuzz/fuzz_save_faults.cpp). The calls
// below are defined again, in the program that links SystemCallFaults.cpp,
// over the C library's: each goes to the kernel as ever unless a fault is
// armed for it. The libraries are not built differently, so the program
// tests the very code that dbms runs, and dbms pays nothing for it.

#include <cstddef>

namespace dbms::faults {

enum class Call : unsigned char {
    Open,            // open, openat of a file that is there
    Create,          // open, openat that makes a file (O_CREAT, O_TMPFILE; and see noUnnamedFiles)
    OpenDirectory,   // open, openat of a directory (O_DIRECTORY)
    Write,           // write, pwrite
    Read,            // pread
    Sync,            // fsync of a file that is no directory
    SyncDirectory,   // fsync of a directory
    SyncFileSystem,  // syncfs
    Rename,          // renameat
    Link,            // linkat
    Truncate,        // ftruncate
    Allocate,        // fallocate
    ListAttributes,  // flistxattr with room for the names
    GetAttribute,    // fgetxattr with room for the value
};
constexpr std::size_t kCalls = 14;

// Fails the nth call of that kind from now on (1: the next one) with error,
// and every later one too when sticky (never for EINTR and ERANGE, which a
// caller meets with the same call again). One rule per kind; a new one replaces it.
void failCall(Call call, unsigned nth, int error, bool sticky = false);
// Opens with O_TMPFILE fail with EOPNOTSUPP, as on a file system without them.
void noUnnamedFiles(bool on);
// /proc/self/fd is not there: access() of it fails, and so does a link through it.
void noProc(bool on);
// write, pwrite and pread move at most this many bytes a call (0: no limit).
void shortTransfers(std::size_t most);
// The calls of that kind made since the last reset.
unsigned callsMade(Call call);
// No fault is armed any more, and the counts start again.
void reset();

}  // namespace dbms::faults
