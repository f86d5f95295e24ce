#pragma once

#include "core/http/http_client.h"
#include "platform/windows/net/event_loop.h"
#include "platform/windows/net/host_lookup.h"
#include "platform/windows/net/tcp_socket.h"

namespace tevrin {

// The ports the client runs on here: one loop per client on the calling
// (UI) thread's message queue (what it posted, its timers and watches go
// with it), a Winsock socket, the lookup on a thread and the URL parser.
struct WindowsHttpPorts {
    WindowsEventLoop loop;
    WinsockTcpSocket socket;
    WindowsHostLookup lookup;
};

// The HTTP client on this machine's ports. They are a base, so that they
// are made before the client and go after it.
class WindowsHttpClient : private WindowsHttpPorts, public HttpClient {
public:
    explicit WindowsHttpClient(int timeoutMs = DefaultTimeoutMs);
};

} // namespace tevrin
