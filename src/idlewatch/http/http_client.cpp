#include "idlewatch/http/http_client.h"

#include "base/qt_utf8.h"
#include "idlewatch/http/http_client_impl.h"
#include "idlewatch/http/http_request.h"
#include "idlewatch/http/socket_errors.h"

#include <QUrl>

namespace tevrin {

using namespace fetch;

void HttpClient::Impl::start(const QString& text)
{
    if (stage != Stage::Idle)
        throw HttpError(BusyCode, QStringLiteral("Busy performing current action."));
    response.reset();
    response.setBodyKept(q->KeptTransferredData);

    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(NoServerCode, QStringLiteral("No server specified in URL"));
    if (url.scheme() != QLatin1String("http"))
        throw HttpError(BadSchemeCode, QStringLiteral("Specified URLScheme is invalid."));

    host = url.host(QUrl::FullyEncoded);
    port = static_cast<quint16>(url.port(80));
    request = QByteArray::fromStdString(
        buildRequest(requestAddress(url), toUtf8String(q->Accept), toUtf8String(q->UserAgent)));
    requestSent = 0;
    addresses.clear();
    nextAddress = 0;
    lastConnectError = 0;
    interrupted = false;
    stage = Stage::Starting;
    const quint64 id = ++fetchId;
    timer->start(timeoutMs);
    // Everything else happens from the event loop, so that no event ever
    // runs inside Get() itself.
    loop.post([this, id] {
        if (still(id, Stage::Starting))
            beginLookup();
    });
}

void HttpClient::Impl::beginLookup()
{
    // The host is kept as the URL encodes it (a name in its ASCII form); an
    // IPv6 zone comes encoded too ("fe80::1%25eth0").
    const IpAddress literal = IpAddress::fromText(QUrl::fromPercentEncoding(host.toLatin1()));
    if (!literal.isNull()) {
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
    // An empty list without an error counts as a failure too and is reported as NoData, so
    // connectNext() starts with at least one address.
    if (result.error != 0 || result.addresses.isEmpty()) {
        const int code = result.error != 0 ? result.error : winsock::NoData;
        finish(false, code, socketErrorDescription(code));
        return;
    }
    addresses = result.addresses;
    stage = Stage::Connecting;
    connectNext();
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
        // Set before the signal, so Connected() is already false in the handler, and an
        // Interrupt() made there only raises the flag that complete() reads.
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
    timer->stop();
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
    loop.post([this, id] {
        if (still(id, Stage::Ending))
            finish(false, AbortCode, InterruptedText);
    });
}

// An interrupt made by a handler during the ending overrides the outcome: even a page received
// with a 200 status then finishes as 301 "Interrupted".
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
    timer->stop();
    stage = Stage::Idle;
    interrupted = false;
    // Last: a handler may well start the next fetch.
    emit q->Finished(ok, code, description);
}

HttpClient::HttpClient(int timeoutMs, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, timeoutMs))
{
}

HttpClient::~HttpClient()
{
    // Cancels a running lookup and disables the notifiers while the members they use still exist.
    // A fetch cut off here emits no Finished.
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

const ByteBuffer& HttpClient::TransferredData() const
{
    return d->response.body();
}

qint64 HttpClient::TransferredDataLength() const
{
    return d->response.bodyLength();
}

QString HttpClient::ReceivedHeaders() const
{
    return toQString(d->response.headers());
}

} // namespace tevrin
