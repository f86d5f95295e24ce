#include "platform/windows/net/tcp_socket.h"

#include "platform/windows/net/ip_address.h"

#include <algorithm>
#include <climits>

namespace tevrin {

TcpSocket::OpenResult WinsockTcpSocket::open(const IpAddress& address, std::uint16_t port)
{
    close();
    sockaddr_storage storage;
    const int length = toSockaddr(address, port, &storage);
    socket_ = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET)
        return {Opened::Failed, ::WSAGetLastError()};
    // No program the user starts later inherits the connection.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket_), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) {
        const int err = ::WSAGetLastError();
        close();
        return {Opened::Failed, err};
    }
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return {Opened::Connected, 0};
    const int err = ::WSAGetLastError();
    // A non-blocking connect answers "would block" while it goes on.
    if (err == WSAEWOULDBLOCK || err == WSAEINPROGRESS)
        return {Opened::InProgress, 0};
    close();
    return {Opened::Failed, err};
}

int WinsockTcpSocket::connectError() const
{
    int err = 0;
    int length = sizeof(err);
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &length) != 0)
        err = ::WSAGetLastError();
    return err;
}

TcpSocket::Transfer WinsockTcpSocket::send(const char* data, std::size_t size)
{
    const int n = ::send(socket_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
    if (n == SOCKET_ERROR)
        return {0, ::WSAGetLastError()};
    return {n, 0};
}

TcpSocket::Transfer WinsockTcpSocket::receive(char* data, std::size_t size)
{
    const int n = ::recv(socket_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
    if (n == SOCKET_ERROR)
        return {0, ::WSAGetLastError()};
    return {n, 0};
}

void WinsockTcpSocket::close()
{
    if (socket_ == INVALID_SOCKET)
        return;
    ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

} // namespace tevrin
