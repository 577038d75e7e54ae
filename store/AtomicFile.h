#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// Writes a file whole or not at all: the text goes to a temporary file beside
// the target, which replaces the target only when commit() has written every
// byte. Until then, and whenever something fails, the old file stays as it was.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False, with error() set, when the temporary file cannot be made.
    bool open();
    void writeLine(std::string_view line);
    // False, with error() set, when the text could not all be written or the
    // target could not be replaced.
    bool commit();
    const std::string& error() const { return error_; }

private:
    void fail(const std::string& what);

    std::string path_;
    std::string temporaryPath_;
    // The stream's buffer, which must outlive the stream.
    std::vector<char> buffer_;
    std::ofstream stream_;
    std::string error_;
};

}  // namespace dbms
