#pragma once

// The inner state of HttpClient, shared by its two halves: http_client.cpp
// (the fetch's course: start, time limit, interrupt, end) and
// http_connection.cpp (the socket: connecting, sending, receiving).

#include "core/http/http_client.h"
#include "core/http/http_response.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tevrin {

namespace fetch {

inline constexpr int BusyCode = 143;
inline constexpr int StatusCode = 151;
inline constexpr int NoServerCode = 152;
inline constexpr int BadSchemeCode = 153;
inline constexpr int AbortCode = 301;

inline const std::string OkText = "OK";
inline const std::string TimeoutText = "Timeout.";
inline const std::string InterruptedText = "Interrupted";
inline const std::string NoStatusLineText = "No HTTP status line in the response.";

// One notification reads at most this much before it lets the event loop run
// again, so a fast server never starves the rest of the program.
inline constexpr ByteBuffer::Size ReadBudgetPerWakeUp = 1024 * 1024;
// The least room the body offers a receive: it grows by doubling from here.
inline constexpr ByteBuffer::Size ReadChunk = 256 * 1024;
// On the stack of each read: the header block and dropped bytes.
inline constexpr std::size_t ScratchSize = 64 * 1024;

} // namespace fetch

struct HttpClient::Impl {
    enum class Stage {
        Idle,       // no fetch
        Starting,   // accepted; the lookup starts from the event loop
        LookingUp,  // the name lookup runs
        Connecting, // connecting to one of the addresses
        Connected,  // the connection is up
        Ending,     // no connection any more, Finished still to come
    };

    Impl(HttpPorts ports, int timeout)
        : loop(ports.loop), socket(ports.socket), hostLookup(ports.lookup),
          parseUrl(std::move(ports.parseUrl)), timeoutMs(timeout),
          resolver(hostLookup.systemResolver()), timer(loop.timer([this] { timedOut(); }))
    {
    }

    // True when fetch `id` is still the one under way, in `expected` stage.
    bool still(std::uint64_t id, Stage expected) const
    {
        return fetchId == id && stage == expected;
    }

    void start(std::string_view text, const HttpClient& client);
    void beginLookup();
    void lookedUp(std::uint64_t id, const LookupResult& result);
    void connectNext();
    void connectionMade();
    void sendPending();
    void readable();
    void writable();
    void timedOut();
    void interrupt();
    void endTransfer(int code, const std::string& description);
    void connectFailed(int code);
    void complete(bool ok, int code, const std::string& description);
    void finish(bool ok, int code, const std::string& description);
    void closeConnection();
    void postInterruptedFinish();
    std::unique_ptr<EventLoop::Watch> watch(EventLoop::Ready ready);

    // Tells the listener, if there is one, an event.
    template <class Event> void notify(Event event)
    {
        if (listener)
            event(*listener);
    }

    EventLoop& loop;
    TcpSocket& socket;
    HostLookup& hostLookup;
    UrlParser parseUrl;
    int timeoutMs;
    Resolver resolver;
    HttpClientListener* listener = nullptr;

    Stage stage = Stage::Idle;
    std::uint64_t fetchId = 0;
    bool interrupted = false;

    std::string host;
    std::uint16_t port = 80;
    std::string request;
    std::size_t requestSent = 0;
    // What the socket has received of this fetch: every byte of the reply.
    std::int64_t received = 0;
    std::vector<IpAddress> addresses;
    std::size_t nextAddress = 0;
    int lastConnectError = 0;

    std::unique_ptr<HostLookup::Pending> lookup;
    std::unique_ptr<EventLoop::Watch> readWatch;
    std::unique_ptr<EventLoop::Watch> writeWatch;
    std::unique_ptr<EventLoop::Timer> timer;
    ResponseParser response{MaxTransferredData};
};

} // namespace tevrin
