#include "parser/Session.h"

#include <memory>
#include <new>
#include <utility>

namespace dbms {
namespace session_detail {

Session* running = nullptr;

Session& processSession() {
    static Session session;
    return session;
}

}  // namespace session_detail

Session::Session(DBEngine& engine) : engine_(&engine) { engine.setSession(this); }

Session::~Session() {
    if (engine_ != nullptr && engine_->session() == this) engine_->setSession(nullptr);
}

void Session::noteReplayed(std::size_t first, std::size_t last) noexcept {
    if (first >= last) return;
    // Lines forgotten since (engine.forgetCommandsFrom) may be numbered again.
    while (!replayed_.empty() && replayed_.back().first >= first) replayed_.pop_back();
    if (!replayed_.empty() && replayed_.back().last >= first) {
        replayed_.back().last = last;
        return;
    }
    // Within the room made before the statement (roomForReplayed); without
    // it, the lines count as unsaved work, which errs on the side of asking.
    if (replayed_.size() < replayed_.capacity()) replayed_.push_back({first, last});
}

void Session::noteRunEnding(std::string_view line, std::string place) noexcept {
    if (endingNoted_) return;
    endingNoted_ = true;
    try {
        endingLine_ = line;
        endingPlace_ = std::move(place);
    } catch (const std::bad_alloc&) {
        endingLine_.clear();
        endingPlace_.clear();
    }
}

Session* newSessionOf(DBEngine& engine) {
    try {
        auto own = std::make_shared<Session>();
        engine.keepSession(own);
        return engine.session();
    } catch (const std::bad_alloc&) {
        // No room for a session: this statement runs in the process's, whose
        // guard and notes are as fresh between statements as the engine's
        // own would be, and the next statement tries again.
        return &session_detail::processSession();
    }
}

StatementStatus lastStatus(DBEngine& engine) { return sessionOf(engine).lastStatus(); }

}  // namespace dbms
