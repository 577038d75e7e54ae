#include "parser/Session.h"

#include <memory>
#include <new>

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
