#pragma once

#include <string>
#include <string_view>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"

namespace dbms {

// Writes a file under a name that no file may hold before it: the text goes
// to an unnamed file in the name's directory, which is synced and then takes
// the name with linkat, which fails (EEXIST) rather than replace a file that
// took the name meanwhile. Where the file system has no unnamed files, the
// file is made under its name with O_EXCL and removed again when the text
// cannot all be written. The mode is that of a new file (0666 less umask).
class ExclusiveFile {
public:
    explicit ExclusiveFile(std::string path);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    IoStatus open();
    void writeLine(std::string_view line);
    // Fails with EEXIST (IoOperation::Name) when a file has the name by then.
    IoStatus commit();

private:
    void writeBuffer();
    void writeBytes(std::string_view bytes);

    std::string path_;
    FileDescriptor directory_;
    FileDescriptor file_;
    // Where the file was made under its own name, which is removed unless committed.
    bool named_ = false;
    bool committed_ = false;
    std::string buffer_;
    IoStatus failure_;
};

}  // namespace dbms
