#pragma once

// The inner state of HttpClient, shared by its two halves: http_client.cpp
// (the fetch's course: start, time limit, interrupt, end) and
// http_connection.cpp (the socket: connecting, sending, receiving).

#include "idlewatch/http/host_lookup.h"
#include "idlewatch/http/http_client.h"
#include "idlewatch/http/http_response.h"
#include "idlewatch/http/qt_event_loop.h"
#include "idlewatch/http/tcp_socket.h"

#include <memory>

namespace tevrin {

namespace fetch {

inline constexpr int BusyCode = 143;
inline constexpr int StatusCode = 151;
inline constexpr int NoServerCode = 152;
inline constexpr int BadSchemeCode = 153;
inline constexpr int AbortCode = 301;

inline const QString OkText = QStringLiteral("OK");
inline const QString TimeoutText = QStringLiteral("Timeout.");
inline const QString InterruptedText = QStringLiteral("Interrupted");
inline const QString NoStatusLineText = QStringLiteral("No HTTP status line in the response.");

// One notification reads at most this much before it lets the event loop run
// again, so a fast server never starves the rest of the program.
inline constexpr qsizetype ReadBudgetPerWakeUp = 1024 * 1024;
// The least room the body offers a receive: it grows by doubling from here.
inline constexpr qsizetype ReadChunk = 256 * 1024;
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

    Impl(HttpClient* owner, int timeout)
        : q(owner), timeoutMs(timeout), timer(loop.timer([this] { timedOut(); }))
    {
    }

    // True when fetch `id` is still the one under way, in `expected` stage.
    bool still(quint64 id, Stage expected) const { return fetchId == id && stage == expected; }

    void start(const QString& text);
    void beginLookup();
    void lookedUp(quint64 id, const LookupResult& result);
    void connectNext();
    void connectionMade();
    void sendPending();
    void readable();
    void writable();
    void timedOut();
    void interrupt();
    void endTransfer(int code, const QString& description);
    void connectFailed(int code);
    void complete(bool ok, int code, const QString& description);
    void finish(bool ok, int code, const QString& description);
    void closeConnection();
    void postInterruptedFinish();
    std::unique_ptr<EventLoop::Watch> watch(EventLoop::Ready ready);

    HttpClient* q;
    int timeoutMs;
    // First, so that it goes last: the watches and timer below are its own.
    QtEventLoop loop;
    Resolver resolver = systemResolve;

    Stage stage = Stage::Idle;
    quint64 fetchId = 0;
    bool interrupted = false;

    QString host;
    quint16 port = 80;
    QByteArray request;
    qsizetype requestSent = 0;
    QList<IpAddress> addresses;
    qsizetype nextAddress = 0;
    int lastConnectError = 0;

    std::unique_ptr<PendingLookup> lookup;
    TcpSocket socket;
    std::unique_ptr<EventLoop::Watch> readWatch;
    std::unique_ptr<EventLoop::Watch> writeWatch;
    std::unique_ptr<EventLoop::Timer> timer;
    ResponseParser response{MaxTransferredData};
};

} // namespace tevrin
