#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/io/IoStatus.h"

namespace dbms {

// The extended attributes of an open file, the access ACL
// (system.posix_acl_access) among them, as names and values.
class ExtendedAttributes {
public:
    // Reads them from fd. Fails (IoOperation::Attributes) when some could
    // not be read, so that a copy would not be the same file; a file system
    // without extended attributes has none.
    IoStatus readFrom(int fd);
    // Gives fd exactly these attributes: sets each and removes any other it
    // has (such as an ACL inherited from its directory). Fails when that
    // cannot be done, and where the file read may hold attributes that the
    // process cannot even list (trusted.*, which only a privileged process
    // sees): the file system says it holds some, none of the trusted ones
    // was listed, and the process may not give fd one.
    IoStatus giveTo(int fd) const;

private:
    std::vector<std::pair<std::string, std::string>> attributes_;
    bool mayHoldUnlisted_ = false;
};

}  // namespace dbms
