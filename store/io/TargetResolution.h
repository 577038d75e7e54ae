#pragma once

#include <string>

#include "store/io/SaveTarget.h"

namespace dbms {

// What resolving a SAVE's path found, and so which route can write it.
enum class Found {
    Failed,       // the open for writing would fail: target.status() says why
    Again,        // the name turned between a link and a file meanwhile: resolve again
    Lean,         // no descriptor to spare: open the file by its path alone (openByPath)
    Missing,      // no file of the name: target.directory and target.name are where to make it
    Regular,      // a regular file to be written in place: target.file
    Replaceable,  // a regular file with one name, which a new file may replace: target.file
    Special,      // a FIFO, a device or a file of the kernel's, written as a stream: target.file
};

// Resolves target.path() as the open for writing, truncating, would: follows
// symbolic links at the end of it, one by one as the kernel does (under its
// protections in sticky directories), opens the directory and the file there
// without following links, and says what it found. where is left naming the
// file the links lead to.
Found resolveTarget(SaveTarget& target, std::string& where);

// Opens where by its path alone, with one descriptor: where no descriptor is
// left for the directory or a new file, and for the links of /proc, which the
// kernel follows itself (kernelFollows) and whose target has no name that
// could be replaced. A file it makes is recorded (target.created()). Found
// Regular, Special or Failed.
Found openByPath(SaveTarget& target, const std::string& where, bool kernelFollows);

}  // namespace dbms
