#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "store/io/IoStatus.h"

namespace dbms {

// The kernel's protections of links and files in sticky directories (the
// sysctls fs.protected_symlinks, fs.protected_regular, fs.protected_fifos).
// A save follows symbolic links itself and never opens an existing file with
// O_CREAT, so the kernel never applies them to it; these say where the
// kernel would have refused the plain open for writing, truncating.
struct LinkProtection {
    int symlinks = 0;
    int regular = 0;
    int fifos = 0;

    // The settings as the kernel has them now; 0 for any that cannot be read.
    static LinkProtection current();

    // Fails with EACCES (IoOperation::Open) where the kernel would not
    // follow the symbolic link (status from lstat) found in directory for a
    // process of file-system user follower.
    IoStatus followRefusal(const struct stat& directory, const struct stat& link, uid_t follower) const;
    // Fails with EACCES (IoOperation::Open) where the kernel would refuse to
    // open, with O_CREAT, the existing file in directory for a process of
    // file-system user opener.
    IoStatus openRefusal(const struct stat& directory, const struct stat& file, uid_t opener) const;
};

}  // namespace dbms
