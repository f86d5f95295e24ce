#pragma once

#include "core/ports/tcp_socket.h"
#include "platform/windows/net/winsock.h"

#include <winsock2.h>

namespace tevrin {

// The TCP socket port on a non-blocking Windows Sockets 2 socket. Its
// failures are WSAGetLastError's codes as they come: they are the port's.
class WinsockTcpSocket final : public TcpSocket {
public:
    WinsockTcpSocket() = default;
    ~WinsockTcpSocket() override { close(); }
    WinsockTcpSocket(const WinsockTcpSocket&) = delete;
    WinsockTcpSocket& operator=(const WinsockTcpSocket&) = delete;

    OpenResult open(const IpAddress& address, std::uint16_t port) override;
    int connectError() const override;
    Transfer send(const char* data, std::size_t size) override;
    Transfer receive(char* data, std::size_t size) override;
    void close() override;
    SocketHandle handle() const override { return static_cast<SocketHandle>(socket_); }

private:
    WinsockSession winsock_;
    SOCKET socket_ = INVALID_SOCKET;
};

} // namespace tevrin
