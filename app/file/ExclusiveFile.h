#pragma once

#include <string>
#include <string_view>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"
#include "store/io/NewFile.h"

namespace dbms {

// Writes a file under a name that no file may hold before it: the text goes
// to a new file in the name's directory (store/io/NewFile: unnamed where the
// file system can, else under a temporary name), which is synced and then
// takes the name with a link, which fails (EEXIST) rather than replace a file
// that took the name meanwhile. The mode is that of a new file (0666 less
// umask); nothing is left behind when the text cannot all be written.
class ExclusiveFile {
public:
    explicit ExclusiveFile(std::string path);

    IoStatus open();
    void writeLine(std::string_view line);
    // Fails with EEXIST (IoOperation::Name) when a file has the name by then.
    IoStatus commit();

private:
    void writeBuffer();
    IoStatus failed(const IoStatus& status);

    std::string path_;
    FileDescriptor directory_;
    NewFile file_;
    std::string buffer_;
    IoStatus failure_;
};

}  // namespace dbms
