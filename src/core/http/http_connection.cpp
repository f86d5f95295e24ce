// The socket side of a fetch: connecting to each address in turn, sending
// the request and reading the response until the server closes.
#include "core/http/http_client_impl.h"
#include "core/http/socket_errors.h"

#include <algorithm>
#include <array>

namespace tevrin {

using namespace fetch;

// Each pass takes one address and moves nextAddress past it first, so a later call resumes with
// the next one. With three addresses, if the first fails at once and the second is pending, the
// function returns with nextAddress at 2; should that attempt fail too, writable() calls back here
// and the third is tried.
void HttpClient::Impl::connectNext()
{
    while (nextAddress < addresses.size()) {
        const TcpSocket::OpenResult opened = socket.open(addresses[nextAddress++], port);
        if (opened.state == TcpSocket::Opened::Failed) {
            lastConnectError = opened.error;
            continue;
        }
        if (opened.state == TcpSocket::Opened::Connected) {
            connectionMade();
            return;
        }
        writeWatch = watch(EventLoop::Ready::Write);
        return;
    }
    // The fallback covers an empty address list, where no error was recorded. The code must not be
    // 0, because OnConnected(0) is how connectionMade() reports success.
    connectFailed(lastConnectError != 0 ? lastConnectError : winsock::ConnectionRefused);
}

void HttpClient::Impl::writable()
{
    if (stage == Stage::Connecting) {
        // This watch belongs to the attempt that has just ended. It goes before the socket is
        // closed, and connectNext() or sendPending() sets a new one if it has to wait.
        writeWatch.reset();
        const int err = socket.connectError();
        if (err != 0) {
            socket.close();
            lastConnectError = err;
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
    // The listener may interrupt the fetch or start another from inside OnConnected. The id taken
    // beforehand lets still() notice either, so the request is not sent for a fetch that is over.
    const std::uint64_t id = fetchId;
    stage = Stage::Connected;
    readWatch = watch(EventLoop::Ready::Read);
    notify([](HttpClientListener& l) { l.OnConnected(0, OkText); });
    if (still(id, Stage::Connected))
        sendPending();
}

// Sends from requestSent onwards, so it can stop and resume at any byte. If 120 of 300 bytes go
// out before the socket would block, requestSent is 120 and writable() later calls back to send
// the other 180.
void HttpClient::Impl::sendPending()
{
    while (requestSent < request.size()) {
        const TcpSocket::Transfer sent =
            socket.send(request.data() + requestSent, request.size() - requestSent);
        if (sent.error != 0) {
            if (sent.error == winsock::WouldBlock) {
                if (!writeWatch)
                    writeWatch = watch(EventLoop::Ready::Write);
                return;
            }
            // The peer is gone; reading tells how the connection ended.
            break;
        }
        requestSent += static_cast<std::size_t>(sent.count);
    }
    // Reached with the whole request sent or after a failed send. Either way nothing more will be
    // written, so only readWatch stays.
    writeWatch.reset();
}

// Receives until the socket would block, the server closes, a receive fails or the budget is used
// up. In the first and last case readWatch stays set and the transfer goes on at a later
// notification; the other two end in endTransfer().
void HttpClient::Impl::readable()
{
    if (stage != Stage::Connected)
        return;
    const std::uint64_t id = fetchId;
    // The header block, and a body past its limit, go through this; the body
    // itself is received where it is kept, so it is never copied.
    std::array<char, ScratchSize> scratch;
    ByteBuffer::Size budget = ReadBudgetPerWakeUp;
    while (budget > 0) {
        ResponseParser::Size room = 0;
        char* into = response.bodySpace(std::min(budget, ReadChunk), &room);
        const TcpSocket::Transfer received =
            into ? socket.receive(into, static_cast<std::size_t>(std::min(room, budget)))
                 : socket.receive(scratch.data(), scratch.size());
        // An error counts as 0 bytes so that bodyReceived() still runs. bodySpace() has already
        // grown the body by the whole room offered, and bodyReceived() cuts it back to what
        // arrived: 1000 bytes kept and nothing received leaves 1000.
        const ByteBuffer::Size n = received.error == 0 ? received.count : 0;
        this->received += n;
        if (into)
            response.bodyReceived(n);
        if (n > 0) {
            // A read into scratch is not capped by the budget and may take it below zero: 1000
            // left and 65536 received gives -64536, which ends the loop as well.
            budget -= n;
            if (into)
                continue;
            // Each overflow flag is raised once per reply, so its OnError is not repeated. An
            // overflow does not end the transfer; reading goes on unless the listener ended the
            // fetch.
            const unsigned overflow = response.feed(scratch.data(), n);
            if (overflow & ResponseParser::HeaderOverflow) {
                notify([](HttpClientListener& l) {
                    l.OnError(winsock::NoBufferSpace, "Out of memory in DataIn [IPPMsg].");
                });
                if (!still(id, Stage::Connected))
                    return;
            }
            if (overflow & ResponseParser::BodyOverflow) {
                notify([](HttpClientListener& l) {
                    l.OnError(winsock::NoBufferSpace, "Error appending to TransferredData.");
                });
                if (!still(id, Stage::Connected))
                    return;
            }
            continue;
        }
        if (received.error == 0) {
            // Nothing, and no failure: the server has closed.
            endTransfer(0, OkText);
            return;
        }
        if (received.error == winsock::WouldBlock)
            return;
        // A receive failure ends the connection: the socket is dead.
        const int code = received.error;
        // A failure that is not reported skips OnError only; its code still reaches the listener
        // through OnDisconnected.
        if (isReportedReceiveFailure(code)) {
            notify([code](HttpClientListener& l) {
                l.OnError(code, "socket error in recv: " + std::to_string(code));
            });
            if (!still(id, Stage::Connected))
                return;
        }
        endTransfer(code, socketErrorDescription(code));
        return;
    }
}

void HttpClient::Impl::endTransfer(int code, const std::string& description)
{
    const std::uint64_t id = fetchId;
    // Settles a last line that had no line end, so it must come before the status is asked for
    // below.
    response.finish();
    closeConnection();
    timer->stop();
    stage = Stage::Ending;
    notify([](HttpClientListener& l) { l.OnEndTransfer(1); });
    if (!still(id, Stage::Ending))
        return;
    notify([&](HttpClientListener& l) { l.OnDisconnected(code, description); });
    if (!still(id, Stage::Ending))
        return;
    // The result rests on the status line, not on code. A 200 reply completes as ok with 0
    // whatever code was passed to OnDisconnected, while "HTTP/1.0 404 Not Found" gives StatusCode
    // and "404 Not Found".
    if (!response.hasStatusLine())
        complete(false, StatusCode, NoStatusLineText);
    else if (response.statusOk())
        complete(true, 0, std::string());
    else
        complete(false, StatusCode, response.statusDescription());
}

// The connection was never up, so the listener gets OnConnected with the error, and neither
// OnEndTransfer nor OnDisconnected.
void HttpClient::Impl::connectFailed(int code)
{
    const std::uint64_t id = fetchId;
    closeConnection();
    stage = Stage::Ending;
    const std::string description = socketErrorDescription(code);
    notify([&](HttpClientListener& l) { l.OnConnected(code, description); });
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

// Takes the socket's handle as it is now, so call it after open() and again for each new address.
// The callbacks hold this, so the caller keeps the watch no longer than the Impl lives.
std::unique_ptr<EventLoop::Watch> HttpClient::Impl::watch(EventLoop::Ready ready)
{
    if (ready == EventLoop::Ready::Read)
        return loop.watch(socket.handle(), ready, [this] { readable(); });
    return loop.watch(socket.handle(), ready, [this] { writable(); });
}

} // namespace tevrin
