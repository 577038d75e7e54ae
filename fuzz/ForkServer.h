#pragma once

// The messages between fuzz_exit and its fork server (fuzz/exit_child.cpp)
// over a SOCK_SEQPACKET socket: a request that carries a child's standard
// input, output and error (SCM_RIGHTS), and the answers, the child's pid and
// then its wait status.

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace dbms::fuzz {

constexpr std::size_t kChildDescriptors = 3;

// Sends size bytes of data and fdCount (at most three) descriptors; aborts
// when the socket takes them not whole.
inline void sendMessage(int socket, const void* data, std::size_t size, const int* fds, std::size_t fdCount) {
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kChildDescriptors * sizeof(int))] = {};
    if (fdCount > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(fdCount * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fdCount * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, fdCount * sizeof(int));
    }
    if (::sendmsg(socket, &message, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) std::abort();
}

// A message of size bytes into data, and three descriptors into fds when it
// is not null; false at the end of the socket.
inline bool receiveMessage(int socket, void* data, std::size_t size, int* fds) {
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kChildDescriptors * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    if (got != static_cast<ssize_t>(size)) std::abort();
    if (fds != nullptr) {
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr || header->cmsg_type != SCM_RIGHTS) std::abort();
        std::memcpy(fds, CMSG_DATA(header), kChildDescriptors * sizeof(int));
    }
    return true;
}

}  // namespace dbms::fuzz
