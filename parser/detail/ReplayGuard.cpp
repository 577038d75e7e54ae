#include "parser/detail/ReplayGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"
#include "store/io/Progress.h"

namespace dbms {
namespace {

// Where path leads, made absolute, its links followed as far as they exist;
// "" when that cannot be had.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::string() : resolved.string();
}

}  // namespace

ReplayGuard::File::File(FileDescriptor opened, std::string name)
    : descriptor(std::move(opened)), reader(descriptor.get()), path(std::move(name)) {
    reader.limitLineLength(kMaxLineLength, path);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) == 0) {
        identity = {status.st_dev, status.st_ino};
        regular = S_ISREG(status.st_mode);
    }
}

bool ReplayGuard::enter(FileDescriptor descriptor, const std::string& path) {
    auto file = std::make_unique<File>(std::move(descriptor), path);
    // A file that standard output writes would grow with what its own lines
    // write, and its replay would never end: it is read as it is now.
    if (file->regular && file->identity == identityOf(STDOUT_FILENO)) file->reader.readRest();
    if (!rewrites_.empty()) {
        auto found = rewrites_.find({file->identity.device, file->identity.inode});
        if (found != rewrites_.end()) file->version = found->second;
    }
    const bool again = std::any_of(replaying_.begin(), replaying_.end(), [&](const std::unique_ptr<File>& open) {
        return open->identity.inode != 0 && open->identity == file->identity && open->version == file->version;
    });
    if (again) {
        out() << fillText(Message::OpenItself, {path});
        return false;
    }
    // dbms-file's progress line learns how far the replay is once a block is read.
    if (replaysFollowed()) file->reader.runBeforeEachRead([this] { noteReplayPlace(); });
    replaying_.push_back(std::move(file));
    return true;
}

void ReplayGuard::noteReplayPlace() const {
    const off_t offset = ::lseek(replaying_.front()->descriptor.get(), 0, SEEK_CUR);
    noteReplay(replayedLines_, offset < 0 ? 0 : static_cast<std::uint64_t>(offset));
}

void ReplayGuard::leave() {
    replaying_.pop_back();
    if (replaying_.empty()) rewrites_.clear();
}

void ReplayGuard::leaveAll() {
    replaying_.clear();
    rewrites_.clear();
}

std::string ReplayGuard::place() const {
    std::string place;
    for (std::size_t k = replaying_.size(); k-- > 0;) {
        const File& file = *replaying_[k];
        place += fillText(place.empty() ? Message::ReplayPlace : Message::ReplayPlaceOpenedBy,
                          {std::to_string(file.line), file.path});
    }
    return place;
}

void ReplayGuard::placeInto(RoomText& text) const noexcept {
    for (std::size_t k = replaying_.size(); k-- > 0;) {
        const File& file = *replaying_[k];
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
    for (const std::unique_ptr<File>& file : replaying_) {
        if (file->identity.inode == 0 || !(file->identity == target)) continue;
        file->reader.readRest();
        // What is left of the file is held now: a FIFO is closed, so that a
        // SAVE to it waits for a reader as it would for anyone else's.
        if (!file->regular) file->descriptor.reset();
    }
}

void ReplayGuard::noteSaved(const std::string& path) {
    struct stat status {};
    if (statPath(path, status)) ++rewrites_[{status.st_dev, status.st_ino}];
}

void ReplayGuard::noteUnwrittenSave(const std::string& path) {
    struct stat status {};
    if (statPath(path, status)) {
        unwrittenFiles_.emplace_back(status.st_dev, status.st_ino);
    } else if (std::string absolute = absolutePath(path); !absolute.empty()) {
        unwrittenPaths_.push_back(std::move(absolute));
    }
}

bool ReplayGuard::unwrittenSaveOf(const std::string& path) const {
    if (unwrittenFiles_.empty() && unwrittenPaths_.empty()) return false;
    struct stat status {};
    if (statPath(path, status)) {
        const Key key{status.st_dev, status.st_ino};
        if (std::find(unwrittenFiles_.begin(), unwrittenFiles_.end(), key) != unwrittenFiles_.end()) return true;
    }
    const std::string absolute = absolutePath(path);
    return !absolute.empty() &&
           std::find(unwrittenPaths_.begin(), unwrittenPaths_.end(), absolute) != unwrittenPaths_.end();
}

}  // namespace dbms
