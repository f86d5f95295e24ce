#pragma once

#include "core/http/http_client.h"
#include "platform/linux/net/host_lookup.h"
#include "platform/linux/net/tcp_socket.h"
#include "qt/qt_event_loop.h"

namespace tevrin {

// The ports the client runs on here: one Qt loop per client (what it
// posted, its timers and watches go with it), a POSIX socket, the lookup
// on a thread and QUrl's parsing.
struct LinuxHttpPorts {
    QtEventLoop loop;
    PosixTcpSocket socket;
    ThreadHostLookup lookup;
};

// The HTTP client on this machine's ports. They are a base, so that they
// are made before the client and go after it.
class LinuxHttpClient : private LinuxHttpPorts, public HttpClient {
public:
    explicit LinuxHttpClient(int timeoutMs = DefaultTimeoutMs);
};

} // namespace tevrin
