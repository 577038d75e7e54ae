#include "store/io/StreamWriter.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigtimedwait is POSIX's, declared here only

#include <ctime>

#include "store/io/FileDescriptor.h"
#include "store/io/Interrupt.h"

namespace dbms {
namespace {

// Holds SIGPIPE in the calling thread, and takes back, unseen, one that the
// writes raised meanwhile: the process's action for it is left alone, so
// other threads see their own SIGPIPE as ever.
class PipeSignalTaken {
public:
    PipeSignalTaken() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalTaken() {
        sigset_t pending;
        if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalTaken(const PipeSignalTaken&) = delete;
    PipeSignalTaken& operator=(const PipeSignalTaken&) = delete;

private:
    sigset_t pipe_{};
    sigset_t saved_{};
    bool pendingBefore_ = false;
};

}  // namespace

IoStatus StreamWriter::write(int fd, const char* data, std::size_t count) {
    PipeSignalTaken quiet;
    return writeAll(fd, data, count, pollInterrupt);
}

}  // namespace dbms
