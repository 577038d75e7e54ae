#include "parser/detail/ReplayGuard.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"

namespace dbms {

bool ReplayGuard::mayOpen(const std::string& path) {
    opened_ = true;
    if (stopped_) return false;
    // An open from a file that was itself opened from a file.
    if (replaying_.size() >= 2) nestedWork_ += kOpenWork;
    if (nestedWork_ > kMaxNestedWork) {
        out() << fillText(Message::OpenTooOften, {path});
        stopped_ = true;
        return false;
    }
    if (replaying_.size() >= kMaxOpenDepth) {
        out() << fillText(Message::OpenTooDeep, {path, std::to_string(kMaxOpenDepth)});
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
        out() << fillText(Message::OpenItself, {path});
        return false;
    }
    file.fedBack = saved_.contains({file.identity.device, file.identity.inode});
    replaying_.push_back(std::move(file));
    return true;
}

void ReplayGuard::leave() { replaying_.pop_back(); }

void ReplayGuard::stop(const std::string& why) {
    stopped_ = true;
    reportError(fillText(Message::OpenStopped, {why}));
}

bool ReplayGuard::mayRunCountedLine(File& file, std::size_t index) {
    if (stopped_) return false;
    if (index >= 2) ++nestedWork_;
    if (file.fedBack) {
        // Only the lines of the innermost file run: it is the one counted.
        if (++fedBackLines_ > otherLines_ + kMaxFedBackLines) {
            stop(fillText(Message::StopFedBackLines, {std::to_string(kMaxFedBackLines)}));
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
        place += fillText(place.empty() ? Message::ReplayPlace : Message::ReplayPlaceOpenedBy,
                          {std::to_string(file.line), file.path});
    }
    return place;
}

void ReplayGuard::placeInto(RoomText& text) const noexcept {
    for (std::size_t k = replaying_.size(); k-- > 0;) {
        const File& file = replaying_[k];
        const NumberText line(file.line);
        text.fill(k + 1 == replaying_.size() ? Message::ReplayPlace : Message::ReplayPlaceOpenedBy,
                  {line.view(), file.path});
    }
}

void ReplayGuard::beforeSave(const std::string& path) {
    struct stat status {};
    if (!statPath(path, status)) return;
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
    if (statPath(path, status)) saved_.insert({status.st_dev, status.st_ino});
    // Until the statement replays what its own SAVEs wrote, a SAVE is no
    // step of a loop: a backup of a long history costs no budget.
    if (fedBackLines_ == 0) return;
    savedBytes_ += bytes;
    if (savedBytes_ > kMaxSavedBytes && !stopped_) {
        stop(fillText(Message::StopSavedBytes, {std::to_string(kMaxSavedBytes)}));
    }
}

}  // namespace dbms
