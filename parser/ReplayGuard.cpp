#include "parser/ReplayGuard.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/io/Output.h"

namespace dbms {
namespace {

// OPEN's refusal once the files of a statement have nested too deep or opened too many others.
void refuseExhausted(const std::string& path) {
    out() << "Failure to open: " << path
          << ": the database files of this statement already open one another too deep or too often.\n";
}

}  // namespace

bool ReplayGuard::mayOpen(const std::string& path) {
    if (stopped_) return false;
    if (replaying_.size() >= kMaxOpenDepth) {
        out() << "Failure to open: " << path << " would nest database files more than " << kMaxOpenDepth << " deep.\n";
        exhausted_ = true;
        return false;
    }
    if (exhausted_) {
        refuseExhausted(path);
        return false;
    }
    return true;
}

bool ReplayGuard::enter(int fd, const std::string& path) {
    File file{identityOf(fd), {}, path, false, false, 0};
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
    if (replaying_.back().fedBack) ++fedBackOpen_;
    return true;
}

void ReplayGuard::leave() {
    if (replaying_.back().fedBack) --fedBackOpen_;
    replaying_.pop_back();
}

bool ReplayGuard::countFedBack(std::size_t lines) {
    if (fedBackOpen_ == 0 || stopped_) return !stopped_;
    fedBackLines_ += lines;
    if (fedBackLines_ <= kMaxFedBackLines) return true;
    stopped_ = true;
    reportError("OPEN stopped: the database files of this statement replayed or saved more than " +
                std::to_string(kMaxFedBackLines) +
                " lines of files that its own SAVEs wrote; the rest of the statement was not run");
    return false;
}

bool ReplayGuard::mayRunLine(std::size_t index) {
    if (stopped_) return false;
    File& file = replaying_[index];
    if (!file.started) {
        file.started = true;
        // Opened from a file that was itself opened from a file.
        if (index >= 2 && ++nestedOpens_ > kMaxNestedOpens) exhausted_ = true;
        if (exhausted_) {
            refuseExhausted(file.path);
            return false;
        }
    }
    if (!countFedBack(1)) return false;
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

void ReplayGuard::noteSaved(const std::string& path, std::size_t lines) {
    struct stat status {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0) {
        saved_.insert({status.st_dev, status.st_ino});
    }
    countFedBack(lines);
}

}  // namespace dbms
