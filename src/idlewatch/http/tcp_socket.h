#pragma once

#include "idlewatch/http/ip_address.h"
#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <sys/types.h>

namespace tevrin {

// A non-blocking TCP socket, connected straight to the server: no proxy of
// any kind is ever involved. Failures come back as errno values.
class TcpSocket {
public:
    // Starts connecting: true when connected at once, false when the attempt
    // is in progress (the socket becomes writable when it ends). On failure
    // the socket is closed again.
    SysResult<bool> open(const IpAddress& address, quint16 port);
    // The attempt in progress has ended: 0 when the connection is up, else
    // the errno it failed with.
    int connectError() const;

    // Bytes sent (EAGAIN: try again later).
    SysResult<ssize_t> send(const char* data, size_t size);
    // Bytes received, 0 when the peer has closed (EAGAIN: nothing there yet).
    SysResult<ssize_t> receive(char* data, size_t size);

    void close() { fd_.reset(); }
    int descriptor() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

} // namespace tevrin
