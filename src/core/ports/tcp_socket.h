#pragma once

// A non-blocking TCP socket, connected straight to the server (no proxy of
// any kind), as each edition gives it. Failures are Windows Sockets codes
// (core/http/socket_errors.h), whatever the system's own numbers are, so
// that the log reads the same in every edition. Readiness comes through the
// event loop's watch of handle().

#include "core/ports/event_loop.h"
#include "core/ports/ip_address.h"

#include <cstddef>
#include <cstdint>

namespace tevrin {

class TcpSocket {
public:
    // What a transfer did: count bytes, or the code it failed with (count
    // then 0). A receive of 0 bytes and no code: the peer has closed.
    struct Transfer {
        std::ptrdiff_t count = 0;
        int error = 0; // WouldBlock: nothing can move now, try when ready
    };
    enum class Opened { Connected, InProgress, Failed };
    struct OpenResult {
        Opened state = Opened::Failed;
        int error = 0; // when Failed
    };

    virtual ~TcpSocket() = default;

    // Closes any socket it holds and starts connecting to address:port.
    // InProgress: the socket becomes writable when the attempt ends. On a
    // failure the socket is closed again.
    virtual OpenResult open(const IpAddress& address, std::uint16_t port) = 0;
    // The attempt in progress has ended: 0 when the connection is up, else
    // the code it failed with.
    virtual int connectError() const = 0;
    virtual Transfer send(const char* data, std::size_t size) = 0;
    virtual Transfer receive(char* data, std::size_t size) = 0;
    // No effect when nothing is open.
    virtual void close() = 0;
    // What the event loop watches; meaningless while nothing is open.
    virtual SocketHandle handle() const = 0;
};

} // namespace tevrin
