#pragma once

#include <sys/stat.h>

#include <string>

namespace dbms {

// Whether path holds a NUL byte: such a name names no file, as the system
// would read it only up to the NUL.
inline bool holdsNulByte(const std::string& path) { return path.find('\0') != std::string::npos; }

// stat() of path into status: false when path holds a NUL byte or stat fails.
inline bool statPath(const std::string& path, struct stat& status) {
    return !holdsNulByte(path) && ::stat(path.c_str(), &status) == 0;
}

}  // namespace dbms
