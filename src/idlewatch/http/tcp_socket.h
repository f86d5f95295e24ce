#pragma once

#include "idlewatch/http/ip_address.h"

#include <sys/types.h>

namespace tevrin {

// A non-blocking TCP socket, connected straight to the server: no proxy of
// any kind is ever involved. Failures come back as Windows Sockets codes.
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts connecting. 0: connected or in progress (see isConnecting());
    // otherwise the failure's code and the socket is closed again.
    int open(const IpAddress& address, quint16 port);
    // The connection attempt has ended (the socket became writable):
    // 0 when it is up, else the failure's code.
    int connectResult() const;

    // Bytes sent, or -1 with the code in *code (10035: try again later).
    ssize_t send(const char* data, size_t size, int* code);
    // Bytes received, 0 when the peer has closed, or -1 with the code in
    // *code (10035: nothing there yet).
    ssize_t receive(char* data, size_t size, int* code);

    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool isConnecting() const { return connecting_; }
    void setConnected() { connecting_ = false; }
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool connecting_ = false;
};

} // namespace tevrin
