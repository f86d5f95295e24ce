/*
 * Wraps one non-blocking socket through its life: open() starts the connection, connectError()
 * gives the outcome once the socket is writable, and send() and receive() then move bytes. The
 * descriptor is held in fd_, and a new open() closes the one before.
 */
#include "idlewatch/http/tcp_socket.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

namespace {

// A transfer call, repeated for as long as a signal interrupts it.
template <class Call> SysResult<ssize_t> uninterrupted(Call call)
{
    for (;;) {
        const ssize_t n = call();
        // Zero is a result too: from recv() it means the peer has closed.
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return SysResult<ssize_t>::failure(errno);
    }
}

} // namespace

SysResult<bool> TcpSocket::open(const IpAddress& address, quint16 port)
{
    close();
    sockaddr_storage storage;
    const socklen_t length = address.toSockaddr(port, &storage);
    fd_.reset(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd_.valid())
        return SysResult<bool>::failure(errno);
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return true;
    // An interrupted connect() goes on in the background, like a non-blocking one.
    if (errno == EINPROGRESS || errno == EINTR)
        return false;
    // Saved first, as closing the descriptor may change errno.
    const int err = errno;
    close();
    return SysResult<bool>::failure(err);
}

int TcpSocket::connectError() const
{
    int err = 0;
    socklen_t length = sizeof(err);
    // Reading SO_ERROR also clears it, so a second call would no longer see the failure.
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    return err;
}

SysResult<ssize_t> TcpSocket::send(const char* data, size_t size)
{
    // MSG_NOSIGNAL makes a broken connection return EPIPE instead of raising SIGPIPE, which by
    // default ends the process.
    return uninterrupted([&] { return ::send(fd_.get(), data, size, MSG_NOSIGNAL); });
}

SysResult<ssize_t> TcpSocket::receive(char* data, size_t size)
{
    return uninterrupted([&] { return ::recv(fd_.get(), data, size, 0); });
}

} // namespace tevrin
