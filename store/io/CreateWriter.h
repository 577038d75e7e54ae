#pragma once

#include <cstddef>

#include "store/io/IoStatus.h"
#include "store/io/NewFile.h"
#include "store/io/SaveTarget.h"

namespace dbms {

// The Create route: no file has the name; a new file takes it once its text
// is whole and synced, so that a kill leaves no file or the whole new one.
class CreateWriter {
public:
    // Makes the new file in the target's directory, with the mode an open
    // for writing would give it.
    IoStatus open(const SaveTarget& target) { return file_.make(target.directory.get(), 0666); }
    IoStatus write(const char* data, std::size_t count) { return file_.write(data, count); }
    // Syncs the file, gives it the name (over a file that took the name
    // meanwhile, as any other replaced file), and syncs the directory.
    IoStatus commit(SaveTarget& target);

private:
    NewFile file_;
};

}  // namespace dbms
