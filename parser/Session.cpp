#include "parser/Session.h"

#include <new>
#include <utility>

namespace dbms {
namespace session_detail {

Session* running = nullptr;

}  // namespace session_detail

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

}  // namespace dbms
