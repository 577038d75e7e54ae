#pragma once

#include <sys/stat.h>

#include <string>

namespace dbms {

// Whether path holds a NUL byte: such a name names no file, as the system
// would read it only up to the NUL.
inline bool holdsNulByte(const std::string& path) { return path.find('\0') != std::string::npos; }

// The directory part of where, with its slash ("dir/"; "." for a name alone).
inline std::string directoryOf(const std::string& where) {
    std::size_t slash = where.rfind('/');
    return slash == std::string::npos ? "." : where.substr(0, slash + 1);
}

// stat() of path into status: false when path holds a NUL byte or stat fails.
inline bool statPath(const std::string& path, struct stat& status) {
    return !holdsNulByte(path) && ::stat(path.c_str(), &status) == 0;
}

}  // namespace dbms
