#include "idlewatch/http/tcp_socket.h"

#include "idlewatch/http/socket_errors.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

int TcpSocket::open(const IpAddress& address, quint16 port)
{
    close();
    sockaddr_storage storage;
    const socklen_t length = address.toSockaddr(port, &storage);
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
