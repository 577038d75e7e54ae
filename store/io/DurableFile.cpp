#include "store/io/DurableFile.h"

#include <unistd.h>

#include <cerrno>

#include "store/io/Output.h"
#include "store/io/PathStatus.h"

namespace dbms {
namespace {

// Times the route is chosen again when the name turns between a link and a
// file while it is chosen.
constexpr int kChoiceAttempts = 8;

bool descriptorsRunOut(int error) { return error == EMFILE || error == ENFILE; }

}  // namespace

IoStatus DurableFile::fail(const IoStatus& failure) {
    route_ = Route::None;
    return target_.fail(failure);
}

void DurableFile::clearRoute() {
    writer_.emplace<std::monostate>();
    target_.clear();
    route_ = Route::None;
}

IoStatus DurableFile::open() {
    if (holdsNulByte(target_.path())) return fail(IoStatus::failure(EINVAL, IoOperation::Open));
    target_.protection = LinkProtection::current();
    Found found = Found::Again;
    for (int attempt = 0; attempt < kChoiceAttempts && found == Found::Again; ++attempt) {
        clearRoute();
        std::string where = target_.path();
        found = resolveTarget(target_, where);
        if (found != Found::Again && found != Found::Lean) found = chooseWriter(found);
        if (found == Found::Lean) {
            clearRoute();
            found = chooseWriter(openByPath(target_, where, false));
        }
    }
    if (found == Found::Again) {
        // The name keeps turning between a link and a file: it is opened as the kernel opens it.
        clearRoute();
        static_cast<void>(chooseWriter(openByPath(target_, target_.path(), true)));
    }
    if (route_ == Route::None) return target_.status();
    if (route_ != Route::InPlace) buffer_.reserve(kBlock);
    flushWhereStandardOutput();
    return {};
}

Found DurableFile::chooseWriter(Found found) {
    switch (found) {
        case Found::Missing: {
            IoStatus made = writer_.emplace<CreateWriter>().open(target_);
            if (descriptorsRunOut(made.error)) return Found::Lean;
            if (!made.ok()) {
                static_cast<void>(fail(made));
                return Found::Failed;
            }
            route_ = Route::Create;
            return found;
        }
        case Found::Replaceable: {
            auto& replace = writer_.emplace<ReplaceWriter>();
            if (IoStatus made = replace.open(target_); !made.ok()) {
                static_cast<void>(fail(made));
                return Found::Failed;
            }
            if (replace.replaces()) {
                route_ = Route::Replace;
                return found;
            }
            writer_.emplace<InPlaceWriter>();
            route_ = Route::InPlace;
            return found;
        }
        case Found::Regular:
            writer_.emplace<InPlaceWriter>();
            route_ = Route::InPlace;
            return found;
        case Found::Special:
            writer_.emplace<StreamWriter>();
            route_ = Route::Stream;
            return found;
        case Found::Failed:
        case Found::Again:
        case Found::Lean:
            break;
    }
    return found;
}

// What was printed before the SAVE comes before the saved text in a file that
// is standard output itself (/proc/self/fd/1 of a pipe).
void DurableFile::flushWhereStandardOutput() const {
    if (!target_.file.valid()) return;
    FileIdentity file = identityOf(target_.file.get());
    if (file != FileIdentity{} && file == identityOf(STDOUT_FILENO)) static_cast<void>(flushOutput());
}

void DurableFile::writeBuffer() {
    if (target_.status().ok() && !buffer_.empty()) {
        IoStatus wrote = writeBlock();
        if (!wrote.ok()) {
            // The room that the old text holds may be enough for the new one.
            if (route_ == Route::Replace && ReplaceWriter::leavesRoomInPlace(wrote) && fallBackToInPlace()) return;
            // Kept on its route until commit(), which reports it; the lines after it are dropped.
            static_cast<void>(target_.fail(wrote));
        }
    }
    buffer_.clear();
}

IoStatus DurableFile::writeBlock() {
    switch (route_) {
        case Route::Stream:
            return StreamWriter::write(target_.file.get(), buffer_.data(), buffer_.size());
        case Route::Create:
            return std::get<CreateWriter>(writer_).write(buffer_.data(), buffer_.size());
        case Route::Replace:
            return std::get<ReplaceWriter>(writer_).write(buffer_.data(), buffer_.size());
        case Route::None:
        case Route::InPlace:
            break;
    }
    return IoStatus::failure(EBADF, IoOperation::Write);
}

bool DurableFile::fallBackToInPlace() {
    std::vector<char> text;
    if (!std::get<ReplaceWriter>(writer_).takeText(text).ok()) return false;
    // The name holds another file by now: the SAVE fails as the write did.
    if (!target_.reopenFile()) return false;
    text.insert(text.end(), buffer_.begin(), buffer_.end());
    buffer_.swap(text);
    writer_.emplace<InPlaceWriter>();
    route_ = Route::InPlace;
    return true;
}

IoStatus DurableFile::commit() {
    switch (route_) {
        case Route::None:
            // Never opened, or the open failed: that failure again.
            return target_.status().ok() ? IoStatus::failure(EBADF, IoOperation::Write, target_.path())
                                         : target_.status();
        case Route::Stream:
            writeBuffer();
            return target_.status().ok() ? IoStatus() : fail(target_.status());
        case Route::InPlace:
            return commitInPlace();
        case Route::Create:
        case Route::Replace:
            break;
    }
    writeBuffer();
    if (route_ == Route::InPlace) return commitInPlace();
    if (!target_.status().ok()) return fail(target_.status());
    if (route_ == Route::Create) {
        IoStatus named = std::get<CreateWriter>(writer_).commit(target_);
        return named.ok() ? named : fail(named);
    }
    auto& replace = std::get<ReplaceWriter>(writer_);
    IoStatus named = replace.commit(target_);
    if (named.ok()) return named;
    // The name cannot be replaced after all (a file mounted over it, a
    // directory that only grows): the old file is written in place.
    if (replace.renameRefused() && fallBackToInPlace()) return commitInPlace();
    return fail(named);
}

IoStatus DurableFile::commitInPlace() {
    wroteInPlace_ = true;
    IoStatus written = InPlaceWriter::commit(target_, buffer_);
    return written.ok() ? written : fail(written);
}

}  // namespace dbms
