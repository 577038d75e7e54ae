#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dbms {

// The extended attributes of an open file, the access ACL
// (system.posix_acl_access) among them, as names and values.
class ExtendedAttributes {
public:
    // Reads them from fd. False when some could not be read, so that a copy
    // would not be the same file; a file system without extended attributes
    // has none.
    bool readFrom(int fd);
    // Gives fd exactly these attributes: sets each and removes any other it
    // has (such as an ACL inherited from its directory). False when that
    // cannot be done.
    bool giveTo(int fd) const;

private:
    std::vector<std::pair<std::string, std::string>> attributes_;
};

}  // namespace dbms
