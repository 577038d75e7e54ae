#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "store/io/FileDescriptor.h"
#include "store/io/IoStatus.h"

namespace dbms {

// The new file that the Create and Replace routes write, in the target's
// directory: unnamed where the file system can (it vanishes with the
// process), else under a fresh temporary name, which drop() or the
// destructor removes unless the file took the target's name.
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { drop(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes it in directory, with mode (as umask leaves it); open for reading
    // too, so that its text can be read back.
    IoStatus make(int directory, unsigned mode);
    int fd() const { return file_.get(); }
    // Writes count bytes after the text written so far, and starts handing
    // them to the disk. Fails, never by SIGXFSZ, past the file-size limit.
    IoStatus write(const char* data, std::size_t count);
    // The text written so far.
    IoStatus readBack(std::vector<char>& text) const;
    // Makes the text written durable, before the file takes a name.
    IoStatus sync() const;
    // Gives it name in the directory: a link where no file has the name
    // (EEXIST where one has, or where it has a temporary name already), or a
    // rename over the file there.
    IoStatus linkTo(const std::string& name);
    // Gives it name in the directory only where no file has the name (EEXIST
    // where one has), whether it is unnamed or has a temporary name, which
    // drop() then removes.
    IoStatus linkWithoutReplacing(const std::string& name);
    // A temporary name, for a rename over a file (renameOver takes one).
    IoStatus takeTemporaryName();
    IoStatus renameOver(const std::string& name);
    // Closes it and removes the name it holds, if any.
    void drop();

private:
    FileDescriptor file_;
    int directory_ = -1;
    std::string temporaryName_;
    off_t written_ = 0;
};

}  // namespace dbms
