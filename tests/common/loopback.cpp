/*
 * Makes, probes and fills TCP ports on 127.0.0.1. boundSocket does the binding for the listener
 * and for the two functions that only test a port; those close the socket again, so their answer
 * holds just for that moment.
 */
#include "common/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quv::test {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket bound to 127.0.0.1:port (0: the kernel's choice) and its port; -1 when it cannot be.
int boundSocket(int port, int& bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(port);
    socklen_t size = sizeof a;
    // After a bind to port 0 only getsockname tells which port the kernel picked; it overwrites a.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog)
{
    int port = 0;
    fd_ = boundSocket(0, port);
    // port_ stays 0 unless listen succeeds too, which is what listening() goes by.
    if (fd_ >= 0 && ::listen(fd_, backlog) == 0) port_ = port;
}

LoopbackListener::~LoopbackListener()
{
    for (const int fd : held_)
        if (fd >= 0) ::close(fd);
    if (fd_ >= 0) ::close(fd_);
}

bool LoopbackListener::fillBacklog()
{
    // A second listen on the same socket changes its backlog.
    if (port_ <= 0 || ::listen(fd_, 0) != 0) return false;
    // A backlog of 0 holds one connection; the kernel drops the handshakes of the rest unanswered.
    for (int& fd : held_) {
        // Non-blocking, since a connect to a full backlog would otherwise hang here; EINPROGRESS
        // is therefore no failure. The reference stores the socket in held_ for the destructor to
        // close.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in a = loopback(port_);
        if (fd < 0 || (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS)) return false;
    }
    return true;
}

int candidateLoopbackPort()
{
    int port = 0;
    const int fd = boundSocket(0, port);
    if (fd < 0) return 0;
    ::close(fd);
    return port;
}

bool bindableOnLoopback(int port)
{
    int bound = 0;
    const int fd = boundSocket(port, bound);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool acceptsOnLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in a = loopback(port);
    // The kernel completes the connection from the backlog, so a listener that never calls accept
    // counts as well.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace quv::test
