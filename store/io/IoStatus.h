#pragma once

#include <string>
#include <utility>

namespace dbms {

// What a call of store/io was doing when it failed.
enum class IoOperation : unsigned char {
    None,        // nothing failed
    Open,        // reaching or opening a file: links followed, protections checked, a new file made
    Read,        // reading a file or an input
    Write,       // writing a file or an output, with the room and the size limit that writing needs
    Sync,        // making written text durable
    Name,        // giving a new file its name (a link or a rename)
    Attributes,  // reading a file's owner, mode and extended attributes, or giving them to a new file
};

// The outcome of every call of store/io that can fail: ok, or the errno of
// the failure, what the call was doing, and the path it was doing it to (the
// one the caller named; empty for a call on a descriptor alone). The caller
// words its message from it: "cannot save " + path + ": " + reason().
struct [[nodiscard]] IoStatus {
    int error = 0;
    IoOperation operation = IoOperation::None;
    std::string path;

    static IoStatus failure(int error, IoOperation operation, std::string path = {}) {
        return IoStatus{error, operation, std::move(path)};
    }

    bool ok() const { return error == 0; }
    // The errno as the system words it (strerror); "" when ok.
    std::string reason() const;
    // "write db.txt: No space left on device", for logs and test failures.
    std::string describe() const;
};

// The verb of an operation, as describe() writes it: "open", "write", ...
const char* verbOf(IoOperation operation);

}  // namespace dbms
