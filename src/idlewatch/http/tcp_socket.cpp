#include "idlewatch/http/tcp_socket.h"

#include "idlewatch/http/socket_errors.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

namespace {

socklen_t toSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage* storage)
{
    std::memset(storage, 0, sizeof(*storage));
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in4 = reinterpret_cast<sockaddr_in*>(storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
    const QString scope = address.scopeId();
    bool numeric = false;
    const uint index = scope.toUInt(&numeric);
    in6->sin6_scope_id = numeric ? index : ::if_nametoindex(scope.toUtf8().constData());
    return sizeof(sockaddr_in6);
}

} // namespace

int TcpSocket::open(const QHostAddress& address, quint16 port)
{
    close();
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(address, port, &storage);
    fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return WinsockCodeFromErrno(errno);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
        connecting_ = false;
        return 0;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
        connecting_ = true;
        return 0;
    }
    const int code = WinsockCodeFromErrno(errno);
    close();
    return code;
}

int TcpSocket::connectResult() const
{
    int err = 0;
    socklen_t length = sizeof(err);
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    return err == 0 ? 0 : WinsockCodeFromErrno(err);
}

ssize_t TcpSocket::send(const char* data, size_t size, int* code)
{
    for (;;) {
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            *code = WinsockCodeFromErrno(errno);
            return -1;
        }
    }
}

ssize_t TcpSocket::receive(char* data, size_t size, int* code)
{
    for (;;) {
        const ssize_t n = ::recv(fd_, data, size, 0);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            *code = WinsockCodeFromErrno(errno);
            return -1;
        }
    }
}

void TcpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connecting_ = false;
}

} // namespace tevrin
