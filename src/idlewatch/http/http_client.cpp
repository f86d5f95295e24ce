#include "idlewatch/http/http_client.h"

#include "idlewatch/http/http_request.h"
#include "idlewatch/http/http_response.h"
#include "idlewatch/http/socket_errors.h"
#include "idlewatch/http/tcp_socket.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <array>

namespace tevrin {

namespace {

constexpr int BusyCode = 143;
constexpr int StatusCode = 151;
constexpr int NoServerCode = 152;
constexpr int BadSchemeCode = 153;
constexpr int AbortCode = 301;

const QString OkText = QStringLiteral("OK");
const QString TimeoutText = QStringLiteral("Timeout.");
const QString InterruptedText = QStringLiteral("Interrupted");

// One notification reads at most this much before it lets the event loop run
// again, so a fast server never starves the rest of the program.
constexpr qsizetype ReadBudgetPerWakeUp = 1024 * 1024;
constexpr std::size_t ReadChunk = 256 * 1024;

} // namespace

struct HttpClient::Impl {
    enum class Stage {
        Idle,       // no fetch
        Starting,   // accepted; the lookup starts from the event loop
        LookingUp,  // the name lookup runs
        Connecting, // connecting to one of the addresses
        Connected,  // the connection is up
        Ending,     // no connection any more, Finished still to come
    };

    Impl(HttpClient* owner, int timeout) : q(owner), timeoutMs(timeout)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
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
    QSocketNotifier* watch(QSocketNotifier::Type type);
    static void drop(QSocketNotifier*& notifier);

    HttpClient* q;
    int timeoutMs;
    Resolver resolver = SystemResolve;

    Stage stage = Stage::Idle;
    quint64 fetchId = 0;
    bool interrupted = false;

    QString host;
    quint16 port = 80;
    QByteArray request;
    qsizetype requestSent = 0;
    QList<QHostAddress> addresses;
    qsizetype nextAddress = 0;
    int lastConnectError = 0;

    std::unique_ptr<PendingLookup> lookup;
    TcpSocket socket;
    // Children of q, so none outlives it even when its deletion is pending.
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    QTimer timer;
    ResponseParser response{MaxTransferredData};
    std::unique_ptr<std::array<char, ReadChunk>> chunk;
};

void HttpClient::Impl::start(const QString& text)
{
    if (stage != Stage::Idle)
        throw HttpError(BusyCode, QStringLiteral("Busy performing current action."));
    response.reset();

    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(NoServerCode, QStringLiteral("No server specified in URL"));
    if (url.scheme() != QLatin1String("http"))
        throw HttpError(BadSchemeCode, QStringLiteral("Specified URLScheme is invalid."));

    host = url.host(QUrl::FullyEncoded);
    port = static_cast<quint16>(url.port(80));
    request = BuildRequest(url, q->Accept, q->UserAgent);
    requestSent = 0;
    addresses.clear();
    nextAddress = 0;
    lastConnectError = 0;
    interrupted = false;
    stage = Stage::Starting;
    const quint64 id = ++fetchId;
    timer.start(timeoutMs);
    // Everything else happens from the event loop, so that no event ever
    // runs inside Get() itself.
    QMetaObject::invokeMethod(
        q,
        [this, id] {
            if (still(id, Stage::Starting))
                beginLookup();
        },
        Qt::QueuedConnection);
}

void HttpClient::Impl::beginLookup()
{
    QHostAddress literal;
    if (literal.setAddress(host)) {
        addresses = {literal};
        stage = Stage::Connecting;
        connectNext();
        return;
    }
    stage = Stage::LookingUp;
    const quint64 id = fetchId;
    lookup = std::make_unique<PendingLookup>(
        q, resolver, host, [this, id](const LookupResult& result) { lookedUp(id, result); });
}

void HttpClient::Impl::lookedUp(quint64 id, const LookupResult& result)
{
    if (!still(id, Stage::LookingUp))
        return;
    lookup.reset();
    if (result.error != 0 || result.addresses.isEmpty()) {
        const int code = result.error != 0 ? result.error : 11004;
        finish(false, code, SocketErrorDescription(code));
        return;
    }
    addresses = result.addresses;
    stage = Stage::Connecting;
    connectNext();
}

void HttpClient::Impl::connectNext()
{
    while (nextAddress < addresses.size()) {
        const int code = socket.open(addresses.at(nextAddress++), port);
        if (code != 0) {
            lastConnectError = code;
            continue;
        }
        if (!socket.isConnecting()) {
            connectionMade();
            return;
        }
        writeNotifier = watch(QSocketNotifier::Write);
        return;
    }
    connectFailed(lastConnectError != 0 ? lastConnectError : 10061);
}

void HttpClient::Impl::writable()
{
    if (stage == Stage::Connecting) {
        drop(writeNotifier);
        const int code = socket.connectResult();
        if (code != 0) {
            socket.close();
            lastConnectError = code;
            connectNext();
            return;
        }
        socket.setConnected();
        connectionMade();
        return;
    }
    if (stage == Stage::Connected)
        sendPending();
}

void HttpClient::Impl::connectionMade()
{
    const quint64 id = fetchId;
    stage = Stage::Connected;
    readNotifier = watch(QSocketNotifier::Read);
    emit q->OnConnected(0, OkText);
    if (still(id, Stage::Connected))
        sendPending();
}

void HttpClient::Impl::sendPending()
{
    while (requestSent < request.size()) {
        int code = 0;
        const ssize_t n = socket.send(request.constData() + requestSent,
                                      static_cast<size_t>(request.size() - requestSent), &code);
        if (n < 0 && code == 10035) {
            if (!writeNotifier)
                writeNotifier = watch(QSocketNotifier::Write);
            return;
        }
        if (n < 0) {
            // The peer is gone; reading tells how the connection ended.
            break;
        }
        requestSent += n;
    }
    drop(writeNotifier);
}

void HttpClient::Impl::readable()
{
    if (stage != Stage::Connected)
        return;
    const quint64 id = fetchId;
    if (!chunk)
        chunk = std::make_unique<std::array<char, ReadChunk>>();
    qsizetype budget = ReadBudgetPerWakeUp;
    while (budget > 0) {
        int code = 0;
        const ssize_t n = socket.receive(chunk->data(), chunk->size(), &code);
        if (n > 0) {
            budget -= n;
            const unsigned overflow = response.feed(chunk->data(), n);
            if (overflow & ResponseParser::HeaderOverflow) {
                emit q->OnError(NoBufferSpaceCode,
                                QStringLiteral("Out of memory in DataIn [IPPMsg]."));
                if (!still(id, Stage::Connected))
                    return;
            }
            if (overflow & ResponseParser::BodyOverflow) {
                emit q->OnError(NoBufferSpaceCode,
                                QStringLiteral("Error appending to TransferredData."));
                if (!still(id, Stage::Connected))
                    return;
            }
            continue;
        }
        if (n == 0) {
            endTransfer(0, OkText);
            return;
        }
        if (code == 10035)
            return;
        // A receive failure ends the connection: the socket is dead.
        if (IsReportedReceiveFailure(code)) {
            emit q->OnError(code, QStringLiteral("socket error in recv: %1").arg(code));
            if (!still(id, Stage::Connected))
                return;
        }
        endTransfer(code, SocketErrorDescription(code));
        return;
    }
}

void HttpClient::Impl::endTransfer(int code, const QString& description)
{
    const quint64 id = fetchId;
    response.finish();
    closeConnection();
    timer.stop();
    stage = Stage::Ending;
    emit q->OnEndTransfer(1);
    if (!still(id, Stage::Ending))
        return;
    emit q->OnDisconnected(code, description);
    if (!still(id, Stage::Ending))
        return;
    if (response.statusOk())
        complete(true, 0, QString());
    else
        complete(false, StatusCode, response.statusDescription());
}

void HttpClient::Impl::connectFailed(int code)
{
    const quint64 id = fetchId;
    closeConnection();
    stage = Stage::Ending;
    const QString description = SocketErrorDescription(code);
    emit q->OnConnected(code, description);
    if (still(id, Stage::Ending))
        complete(false, code, description);
}

void HttpClient::Impl::timedOut()
{
    const quint64 id = fetchId;
    switch (stage) {
    case Stage::Idle:
    case Stage::Ending:
        return;
    case Stage::Starting:
    case Stage::LookingUp:
    case Stage::Connecting:
        finish(false, AbortCode, TimeoutText);
        return;
    case Stage::Connected:
        closeConnection();
        stage = Stage::Ending;
        emit q->OnDisconnected(AbortCode, TimeoutText);
        if (still(id, Stage::Ending))
            complete(false, AbortCode, TimeoutText);
        return;
    }
}

void HttpClient::Impl::interrupt()
{
    if (stage == Stage::Idle)
        return;
    const bool pending = interrupted;
    interrupted = true;
    timer.stop();
    const quint64 id = fetchId;
    switch (stage) {
    case Stage::Idle:
        return;
    case Stage::Ending:
        // Either an event handler of the closing connection interrupts (the
        // ending in progress then finishes as interrupted), or an earlier
        // interrupt has already posted Finished.
        return;
    case Stage::Starting:
    case Stage::LookingUp:
    case Stage::Connecting:
        closeConnection();
        stage = Stage::Ending;
        break;
    case Stage::Connected:
        response.finish();
        closeConnection();
        stage = Stage::Ending;
        emit q->OnEndTransfer(1);
        if (!still(id, Stage::Ending))
            return;
        emit q->OnDisconnected(0, OkText);
        if (!still(id, Stage::Ending))
            return;
        break;
    }
    if (!pending)
        postInterruptedFinish();
}

void HttpClient::Impl::postInterruptedFinish()
{
    const quint64 id = fetchId;
    QMetaObject::invokeMethod(
        q,
        [this, id] {
            if (still(id, Stage::Ending))
                finish(false, AbortCode, InterruptedText);
        },
        Qt::QueuedConnection);
}

void HttpClient::Impl::complete(bool ok, int code, const QString& description)
{
    if (interrupted)
        finish(false, AbortCode, InterruptedText);
    else
        finish(ok, code, description);
}

void HttpClient::Impl::finish(bool ok, int code, const QString& description)
{
    closeConnection();
    timer.stop();
    stage = Stage::Idle;
    interrupted = false;
    // Last: a handler may well start the next fetch.
    emit q->Finished(ok, code, description);
}

void HttpClient::Impl::closeConnection()
{
    lookup.reset();
    // The notifiers go before the descriptor they watch is closed.
    drop(readNotifier);
    drop(writeNotifier);
    socket.close();
}

QSocketNotifier* HttpClient::Impl::watch(QSocketNotifier::Type type)
{
    auto* notifier = new QSocketNotifier(socket.descriptor(), type, q);
    if (type == QSocketNotifier::Read)
        QObject::connect(notifier, &QSocketNotifier::activated, q, [this] { readable(); });
    else
        QObject::connect(notifier, &QSocketNotifier::activated, q, [this] { writable(); });
    return notifier;
}

void HttpClient::Impl::drop(QSocketNotifier*& notifier)
{
    // It may be in the middle of emitting, so it is deleted later.
    if (!notifier)
        return;
    notifier->setEnabled(false);
    QObject::disconnect(notifier, nullptr, nullptr, nullptr);
    notifier->deleteLater();
    notifier = nullptr;
}

HttpClient::HttpClient(int timeoutMs, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, timeoutMs))
{
    connect(&d->timer, &QTimer::timeout, this, [this] { d->timedOut(); });
}

HttpClient::~HttpClient()
{
    d->closeConnection();
}

void HttpClient::setResolver(Resolver resolver)
{
    d->resolver = std::move(resolver);
}

void HttpClient::Get(const QString& url)
{
    d->start(url);
}

bool HttpClient::Connected() const
{
    return d->stage == Impl::Stage::Connected;
}

bool HttpClient::Busy() const
{
    return d->stage != Impl::Stage::Idle;
}

void HttpClient::Interrupt()
{
    d->interrupt();
}

const QByteArray& HttpClient::TransferredData() const
{
    return d->response.body();
}

const QString& HttpClient::ReceivedHeaders() const
{
    return d->response.headers();
}

} // namespace tevrin
