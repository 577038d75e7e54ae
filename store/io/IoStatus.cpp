/*
 * Words a failure for people: describe() joins the verb from verbOf(), the path and the system's
 * text for the errno.
 */
#include "store/io/IoStatus.h"

#include <cstring>

namespace dbms {

std::string IoStatus::reason() const { return ok() ? std::string() : std::string(std::strerror(error)); }

std::string IoStatus::describe() const {
    if (ok()) return "ok";
    std::string text = verbOf(operation);
    // A failure on a bare descriptor has no path, so a read gives "read: " and the reason.
    if (!path.empty()) text += " " + path;
    return text + ": " + reason();
}

const char* verbOf(IoOperation operation) {
    switch (operation) {
        case IoOperation::None:
            return "none";
        case IoOperation::Open:
            return "open";
        case IoOperation::Read:
            return "read";
        case IoOperation::Write:
            return "write";
        case IoOperation::Sync:
            return "sync";
        case IoOperation::Name:
            return "name";
        case IoOperation::Attributes:
            return "copy the attributes of";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "none";
}

}  // namespace dbms
