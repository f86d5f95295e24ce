#include "platform/linux/net/tcp_socket.h"

#include "platform/linux/net/ip_address.h"
#include "platform/linux/net/socket_errors.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

namespace {

// A transfer call, repeated for as long as a signal interrupts it.
template <class Call> TcpSocket::Transfer uninterrupted(Call call)
{
    for (;;) {
        const ssize_t n = call();
        if (n >= 0)
            return {n, 0};
        if (errno != EINTR)
            return {0, winsockCodeFromErrno(errno)};
    }
}

} // namespace

TcpSocket::OpenResult PosixTcpSocket::open(const IpAddress& address, std::uint16_t port)
{
    close();
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(address, port, &storage);
    fd_.reset(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd_.valid())
        return {Opened::Failed, winsockCodeFromErrno(errno)};
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return {Opened::Connected, 0};
    // An interrupted connect() goes on in the background, like a non-blocking one.
    if (errno == EINPROGRESS || errno == EINTR)
        return {Opened::InProgress, 0};
    const int err = errno;
    close();
    return {Opened::Failed, winsockCodeFromErrno(err)};
}

int PosixTcpSocket::connectError() const
{
    int err = 0;
    socklen_t length = sizeof(err);
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    return err == 0 ? 0 : winsockCodeFromErrno(err);
}

TcpSocket::Transfer PosixTcpSocket::send(const char* data, std::size_t size)
{
    return uninterrupted([&] { return ::send(fd_.get(), data, size, MSG_NOSIGNAL); });
}

TcpSocket::Transfer PosixTcpSocket::receive(char* data, std::size_t size)
{
    return uninterrupted([&] { return ::recv(fd_.get(), data, size, 0); });
}

} // namespace tevrin
