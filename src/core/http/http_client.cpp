#include "core/http/http_client.h"

#include "core/http/http_client_impl.h"
#include "core/http/http_request.h"
#include "core/http/socket_errors.h"

#include <variant>

namespace tevrin {

using namespace fetch;

namespace {

// The host as a numeric address's text: the URL's form percent-decoded, for
// an IPv6 zone comes encoded ("fe80::1%25eth0"). A '%' that starts no
// escape stays as it is.
std::string percentDecoded(std::string_view text)
{
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void HttpClient::Impl::start(std::string_view text, const HttpClient& client)
{
    if (stage != Stage::Idle)
        throw HttpError(BusyCode, "Busy performing current action.");
    response.reset();
    response.setBodyKept(client.KeptTransferredData);
    received = 0;

    const std::variant<RequestAddress, UrlFailure> parsed = parseUrl(text);
    if (const UrlFailure* failure = std::get_if<UrlFailure>(&parsed)) {
        if (*failure == UrlFailure::NotHttp)
            throw HttpError(BadSchemeCode, "Specified URLScheme is invalid.");
        throw HttpError(NoServerCode, "No server specified in URL");
    }
    const RequestAddress& address = std::get<RequestAddress>(parsed);
    host = address.host;
    port = static_cast<std::uint16_t>(address.port);
    request = buildRequest(address, client.Accept, client.UserAgent);
    requestSent = 0;
    addresses.clear();
    nextAddress = 0;
    lastConnectError = 0;
    interrupted = false;
    stage = Stage::Starting;
    const std::uint64_t id = ++fetchId;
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
    const IpAddress literal = hostLookup.numericAddress(percentDecoded(host));
    if (!literal.isNull()) {
        addresses = {literal};
        stage = Stage::Connecting;
        connectNext();
        return;
    }
    stage = Stage::LookingUp;
    const std::uint64_t id = fetchId;
    lookup = hostLookup.start(loop, resolver, host,
                              [this, id](const LookupResult& result) { lookedUp(id, result); });
}

void HttpClient::Impl::lookedUp(std::uint64_t id, const LookupResult& result)
{
    if (!still(id, Stage::LookingUp))
        return;
    lookup.reset();
    if (result.error != 0 || result.addresses.empty()) {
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
    const std::uint64_t id = fetchId;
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
        notify([](HttpClientListener& l) { l.OnDisconnected(AbortCode, TimeoutText); });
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
    const std::uint64_t id = fetchId;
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
        notify([](HttpClientListener& l) { l.OnEndTransfer(1); });
        if (!still(id, Stage::Ending))
            return;
        notify([](HttpClientListener& l) { l.OnDisconnected(0, OkText); });
        if (!still(id, Stage::Ending))
            return;
        break;
    }
    if (!pending)
        postInterruptedFinish();
}

void HttpClient::Impl::postInterruptedFinish()
{
    const std::uint64_t id = fetchId;
    loop.post([this, id] {
        if (still(id, Stage::Ending))
            finish(false, AbortCode, InterruptedText);
    });
}

void HttpClient::Impl::complete(bool ok, int code, const std::string& description)
{
    if (interrupted)
        finish(false, AbortCode, InterruptedText);
    else
        finish(ok, code, description);
}

void HttpClient::Impl::finish(bool ok, int code, const std::string& description)
{
    closeConnection();
    timer->stop();
    stage = Stage::Idle;
    interrupted = false;
    // Last: a handler may well start the next fetch.
    notify([&](HttpClientListener& l) { l.Finished(ok, code, description); });
}

HttpClient::HttpClient(HttpPorts ports, int timeoutMs)
    : d(std::make_unique<Impl>(std::move(ports), timeoutMs))
{
}

HttpClient::~HttpClient()
{
    d->closeConnection();
}

void HttpClient::setListener(HttpClientListener* listener)
{
    d->listener = listener;
}

HttpClientListener* HttpClient::listener() const
{
    return d->listener;
}

void HttpClient::setResolver(Resolver resolver)
{
    d->resolver = std::move(resolver);
}

void HttpClient::Get(std::string_view url)
{
    d->start(url, *this);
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

std::int64_t HttpClient::TransferredDataLength() const
{
    return d->response.bodyLength();
}

std::int64_t HttpClient::SentBytes() const
{
    return static_cast<std::int64_t>(d->requestSent);
}

std::int64_t HttpClient::ReceivedBytes() const
{
    return d->received;
}

const std::string& HttpClient::ReceivedHeaders() const
{
    return d->response.headers();
}

} // namespace tevrin
