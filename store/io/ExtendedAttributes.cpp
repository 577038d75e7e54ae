/*
 * Carries extended attributes from one open file to another through name and value pairs held in
 * memory. readFrom() lists the names and then fetches each value; giveTo() removes what the
 * receiving file has beyond that set and then sets every pair. The two share a flag, computed
 * while reading, that makes giveTo() refuse when attributes may exist that the listing did not
 * show. So readFrom() has to succeed before giveTo() is called.
 */
#include "store/io/ExtendedAttributes.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dbms {
namespace {

bool unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// Takes the reason from errno, so it must be called before any other call can change it.
IoStatus failed() { return IoStatus::failure(errno, IoOperation::Attributes); }

// The names of fd's attributes.
IoStatus listNames(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    for (;;) {
        // A call with size 0 only asks for the length. The list may grow before the second call,
        // which then fails with ERANGE, and the loop asks again.
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return unsupported(errno) ? IoStatus() : failed();
        list.resize(static_cast<std::size_t>(size));
        if (size == 0) break;
        size = ::flistxattr(fd, list.data(), list.size());
        if (size >= 0) {
            list.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno != ERANGE) return failed();
    }
    // Names lie end to end, each closed by a NUL: "user.a\0user.b\0" is 14 bytes, giving names at
    // 0 and 7, and the loop stops at 14.
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return {};
}

IoStatus readValue(int fd, const std::string& name, std::string& value) {
    for (;;) {
        ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return failed();
        value.resize(static_cast<std::size_t>(size));
        size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            return {};
        }
        if (errno != ERANGE) return failed();
    }
}

// Whether the file system keeps attributes for fd, of whatever namespace,
// listed or not (FIEMAP_FLAG_XATTR maps where they are); false where it
// cannot say.
bool holdsAttributes(int fd) {
    // Cleared by hand: an initializer of a struct that ends in a
    // zero-length array is an extension that clang warns of.
    struct fiemap map;
    // The zeroed extent count makes the ioctl only count the extents, so no array has to follow
    // the struct.
    std::memset(&map, 0, sizeof map);
    map.fm_flags = FIEMAP_FLAG_XATTR;
    map.fm_length = FIEMAP_MAX_OFFSET;
    return ::ioctl(fd, FS_IOC_FIEMAP, &map) == 0 && map.fm_mapped_extents > 0;
}

// Whether the process may give fd a trusted attribute, and so sees them all.
bool seesTrusted(int fd) {
    static constexpr const char* kProbe = "trusted.dbms-probe";
    // XATTR_CREATE keeps the probe from overwriting an attribute of that name; if one exists, the
    // answer is false.
    if (::fsetxattr(fd, kProbe, "", 0, XATTR_CREATE) != 0) return false;
    ::fremovexattr(fd, kProbe);
    return true;
}

}  // namespace

IoStatus ExtendedAttributes::readFrom(int fd) {
    attributes_.clear();
    std::vector<std::string> names;
    if (IoStatus listed = listNames(fd, names); !listed.ok()) return listed;
    // One listed trusted name shows that the process sees that namespace, so the file system is
    // not asked then.
    mayHoldUnlisted_ = std::none_of(names.begin(), names.end(),
                                    [](const std::string& name) { return name.starts_with("trusted."); }) &&
                       holdsAttributes(fd);
    for (std::string& name : names) {
        std::string value;
        if (IoStatus read = readValue(fd, name, value); !read.ok()) return read;
        attributes_.emplace_back(std::move(name), std::move(value));
    }
    return {};
}

IoStatus ExtendedAttributes::giveTo(int fd) const {
    if (mayHoldUnlisted_ && !seesTrusted(fd)) return IoStatus::failure(EPERM, IoOperation::Attributes);
    std::vector<std::string> present;
    if (IoStatus listed = listNames(fd, present); !listed.ok()) return listed;
    for (const std::string& name : present) {
        bool kept = std::any_of(attributes_.begin(), attributes_.end(),
                                [&](const auto& attribute) { return attribute.first == name; });
        // Nothing is rolled back: a failure here or in the loop below leaves fd with only part of
        // the changes.
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0) return failed();
    }
    for (const auto& [name, value] : attributes_) {
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return failed();
    }
    return {};
}

}  // namespace dbms
