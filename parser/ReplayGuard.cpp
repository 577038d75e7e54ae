#include "parser/ReplayGuard.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/io/Output.h"

namespace dbms {

bool ReplayGuard::mayOpen(const std::string& path) {
    opened_ = true;
    if (stopped_) return false;
    // An open from a file that was itself opened from a file.
    if (replaying_.size() >= 2) nestedWork_ += kOpenWork;
    if (nestedWork_ > kMaxNestedWork) {
        out() << "Failure to open: " << path
              << ": the database files of this statement already open one another too deep or too often.\n";
        stopped_ = true;
        return false;
    }
    if (replaying_.size() >= kMaxOpenDepth) {
        out() << "Failure to open: " << path << " would nest database files more than " << kMaxOpenDepth << " deep.\n";
        return false;
    }
    return true;
}

bool ReplayGuard::enter(FileDescriptor& descriptor, LineReader& reader, const std::string& path) {
    File file{identityOf(descriptor.get()), {}, path, &descriptor, &reader, false, 0};
    std::error_code error;
    file.canonical = std::filesystem::canonical(path, error).string();
    bool again = std::any_of(replaying_.begin(), replaying_.end(), [&](const File& open) {
        return (open.identity.inode != 0 && open.identity == file.identity) ||
               (!file.canonical.empty() && open.canonical == file.canonical);
    });
    if (again) {
        out() << "Failure to open: " << path << " opens itself again, directly or through other files.\n";
        return false;
    }
    file.fedBack = saved_.contains({file.identity.device, file.identity.inode});
    replaying_.push_back(std::move(file));
    return true;
}

void ReplayGuard::leave() { replaying_.pop_back(); }

void ReplayGuard::stop(const std::string& why) {
    stopped_ = true;
    reportError("OPEN stopped: " + why + "; the rest of the statement was not run");
}

bool ReplayGuard::mayRunCountedLine(File& file, std::size_t index) {
    if (stopped_) return false;
    if (index >= 2) ++nestedWork_;
    if (file.fedBack) {
        // Only the lines of the innermost file run: it is the one counted.
        if (++fedBackLines_ > otherLines_ + kMaxFedBackLines) {
            stop("the database files of this statement replayed or saved more than " +
                 std::to_string(kMaxFedBackLines) + " lines of files that its own SAVEs wrote");
            return false;
        }
    } else {
        ++otherLines_;
    }
    ++replayedLines_;
    ++file.line;
    return true;
}

std::string ReplayGuard::place() const {
    std::string place;
    for (std::size_t k = replaying_.size(); k-- > 0;) {
        const File& file = replaying_[k];
        place += (place.empty() ? "line " : ", opened by line ") + std::to_string(file.line) + " of " + file.path;
    }
    return place;
}

void ReplayGuard::beforeSave(const std::string& path) {
    struct stat status {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0) return;
    const FileIdentity target{status.st_dev, status.st_ino};
    if (input_ != nullptr && inputIdentity_ == target) input_->readRest();
    for (File& file : replaying_) {
        if (file.identity.inode == 0 || !(file.identity == target)) continue;
        file.reader->readRest();
        // What is left of the file is held now: a FIFO is closed, so that a
        // SAVE to it waits for a reader as it would for anyone else's.
        file.descriptor->reset();
    }
}

void ReplayGuard::noteSaved(const std::string& path, std::uint64_t bytes) {
    struct stat status {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0) {
        saved_.insert({status.st_dev, status.st_ino});
    }
    // Until the statement replays what its own SAVEs wrote, a SAVE is no
    // step of a loop: a backup of a long history costs no budget.
    if (fedBackLines_ == 0) return;
    savedBytes_ += bytes;
    if (savedBytes_ > kMaxSavedBytes && !stopped_) {
        stop("the SAVEs within the replays of this statement wrote more than " + std::to_string(kMaxSavedBytes) +
             " bytes");
    }
}

}  // namespace dbms
