#pragma once

#include "core/ports/tcp_socket.h"
#include "platform/linux/posix/unique_fd.h"

namespace tevrin {

// The TCP socket port on a non-blocking POSIX socket; errno values become
// Windows Sockets codes here.
class PosixTcpSocket final : public TcpSocket {
public:
    OpenResult open(const IpAddress& address, std::uint16_t port) override;
    int connectError() const override;
    Transfer send(const char* data, std::size_t size) override;
    Transfer receive(char* data, std::size_t size) override;
    void close() override { fd_.reset(); }
    SocketHandle handle() const override { return fd_.get(); }

private:
    UniqueFd fd_;
};

} // namespace tevrin
