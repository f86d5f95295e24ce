// The socket side of a fetch: connecting to each address in turn, sending
// the request and reading the response until the server closes.
#include "base/qt_utf8.h"
#include "idlewatch/http/http_client_impl.h"
#include "idlewatch/http/socket_errors.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace tevrin {

using namespace fetch;

void HttpClient::Impl::connectNext()
{
    while (nextAddress < addresses.size()) {
        const SysResult<bool> opened = socket.open(addresses.at(nextAddress++), port);
        if (!opened) {
            lastConnectError = winsockCodeFromErrno(opened.error());
            continue;
        }
        if (opened.value()) {
            connectionMade();
            return;
        }
        writeWatch = watch(EventLoop::Ready::Write);
        return;
    }
    connectFailed(lastConnectError != 0 ? lastConnectError : winsock::ConnectionRefused);
}

void HttpClient::Impl::writable()
{
    if (stage == Stage::Connecting) {
        writeWatch.reset();
        const int err = socket.connectError();
        if (err != 0) {
            socket.close();
            lastConnectError = winsockCodeFromErrno(err);
            connectNext();
            return;
        }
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
    readWatch = watch(EventLoop::Ready::Read);
    emit q->OnConnected(0, OkText);
    if (still(id, Stage::Connected))
        sendPending();
}

void HttpClient::Impl::sendPending()
{
    while (requestSent < request.size()) {
        const SysResult<ssize_t> sent = socket.send(
            request.constData() + requestSent, static_cast<size_t>(request.size() - requestSent));
        if (!sent) {
            if (sent.error() == EAGAIN) {
                if (!writeWatch)
                    writeWatch = watch(EventLoop::Ready::Write);
                return;
            }
            // The peer is gone; reading tells how the connection ended.
            break;
        }
        requestSent += sent.value();
    }
    writeWatch.reset();
}

void HttpClient::Impl::readable()
{
    if (stage != Stage::Connected)
        return;
    const quint64 id = fetchId;
    // The header block, and a body past its limit, go through this; the body
    // itself is received where it is kept, so it is never copied.
    std::array<char, ScratchSize> scratch;
    qsizetype budget = ReadBudgetPerWakeUp;
    while (budget > 0) {
        ResponseParser::Size room = 0;
        char* into = response.bodySpace(std::min(budget, ReadChunk), &room);
        const SysResult<ssize_t> received =
            into ? socket.receive(into, static_cast<size_t>(std::min<qsizetype>(room, budget)))
                 : socket.receive(scratch.data(), scratch.size());
        const ssize_t n = received ? received.value() : 0;
        if (into)
            response.bodyReceived(n);
        if (n > 0) {
            budget -= n;
            if (into)
                continue;
            const unsigned overflow = response.feed(scratch.data(), n);
            if (overflow & ResponseParser::HeaderOverflow) {
                emit q->OnError(winsock::NoBufferSpace,
                                QStringLiteral("Out of memory in DataIn [IPPMsg]."));
                if (!still(id, Stage::Connected))
                    return;
            }
            if (overflow & ResponseParser::BodyOverflow) {
                emit q->OnError(winsock::NoBufferSpace,
                                QStringLiteral("Error appending to TransferredData."));
                if (!still(id, Stage::Connected))
                    return;
            }
            continue;
        }
        if (received) {
            // Nothing, and no failure: the server has closed.
            endTransfer(0, OkText);
            return;
        }
        if (received.error() == EAGAIN)
            return;
        // A receive failure ends the connection: the socket is dead.
        const int code = winsockCodeFromErrno(received.error());
        if (isReportedReceiveFailure(code)) {
            emit q->OnError(code, QStringLiteral("socket error in recv: %1").arg(code));
            if (!still(id, Stage::Connected))
                return;
        }
        endTransfer(code, socketErrorDescription(code));
        return;
    }
}

void HttpClient::Impl::endTransfer(int code, const QString& description)
{
    const quint64 id = fetchId;
    response.finish();
    closeConnection();
    timer->stop();
    stage = Stage::Ending;
    emit q->OnEndTransfer(1);
    if (!still(id, Stage::Ending))
        return;
    emit q->OnDisconnected(code, description);
    if (!still(id, Stage::Ending))
        return;
    if (!response.hasStatusLine())
        complete(false, StatusCode, NoStatusLineText);
    else if (response.statusOk())
        complete(true, 0, QString());
    else
        complete(false, StatusCode, toQString(response.statusDescription()));
}

void HttpClient::Impl::connectFailed(int code)
{
    const quint64 id = fetchId;
    closeConnection();
    stage = Stage::Ending;
    const QString description = socketErrorDescription(code);
    // The same signal reports a failed connection, told apart by its nonzero code. No
    // OnDisconnected follows.
    emit q->OnConnected(code, description);
    if (still(id, Stage::Ending))
        complete(false, code, description);
}

void HttpClient::Impl::closeConnection()
{
    lookup.reset();
    // The watches go before the descriptor they watch is closed.
    readWatch.reset();
    writeWatch.reset();
    socket.close();
}

std::unique_ptr<EventLoop::Watch> HttpClient::Impl::watch(EventLoop::Ready ready)
{
    if (ready == EventLoop::Ready::Read)
        return loop.watch(socket.descriptor(), ready, [this] { readable(); });
    return loop.watch(socket.descriptor(), ready, [this] { writable(); });
}

} // namespace tevrin
