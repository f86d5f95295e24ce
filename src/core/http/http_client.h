#pragma once

#include "core/base/errors.h"
#include "core/http/byte_buffer.h"
#include "core/ports/event_loop.h"
#include "core/ports/host_lookup.h"
#include "core/ports/tcp_socket.h"
#include "core/ports/url_parser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tevrin {

// A failed fetch: its code and description; what() is "<code>: <description>".
class HttpError : public Error {
public:
    HttpError(int code, std::string description)
        : Error(std::to_string(code) + ": " + description), code_(code),
          description_(std::move(description))
    {
    }
    int code() const { return code_; }
    const std::string& description() const { return description_; }

private:
    int code_;
    std::string description_;
};

// What a fetch tells as it goes (texts in UTF-8). One listener receives
// every event of a client: the receiver of a fetch handles them all, and an
// interface with no-op defaults lets it take only those it needs. A handler
// may call back into the client (Get, Interrupt) or change the listener.
class HttpClientListener {
public:
    virtual ~HttpClientListener() = default;
    virtual void OnConnected(int /*statusCode*/, const std::string& /*description*/) {}
    virtual void OnDisconnected(int /*statusCode*/, const std::string& /*description*/) {}
    virtual void OnEndTransfer(int /*direction*/) {}
    virtual void OnError(int /*errorCode*/, const std::string& /*description*/) {}
    // The fetch is over. ok false: failureCode / failureDescription say why.
    virtual void Finished(bool /*ok*/, int /*failureCode*/,
                          const std::string& /*failureDescription*/)
    {
    }
};

// What the client runs on; each edition gives its own. All of them must
// outlive the client.
struct HttpPorts {
    EventLoop& loop;
    TcpSocket& socket;
    HostLookup& lookup;
    UrlParser parseUrl;
};

// The keep-alive HTTP/1.0 client. A fetch runs beside its caller on the
// calling (UI) thread's event loop: Get() returns at once, the events follow
// as the transfer goes, and Finished() is emitted last, exactly once per
// fetch that Get() accepted, always from the event loop (never inside Get()
// or Interrupt()).
//
// The response is read until the server closes the connection; redirects are
// never followed. The time limit counts from Get() and is not extended by
// arriving data. When it runs out while the connection is open, the
// connection is closed, OnDisconnected runs with 301 "Timeout." (there is no
// OnEndTransfer) and the fetch fails with 301 "Timeout."; before that it
// fails the same way without an event. Interim (1xx) replies are passed
// over; a reply without a status line ends as a failure, 151 "No HTTP status
// line in the response.", all it brought being the body. At most
// KeptTransferredData bytes of body are kept, and the rest is read and
// counted; past MaxTransferredData OnError reports "Error appending to
// TransferredData." once.
class HttpClient {
public:
    static constexpr int DefaultTimeoutMs = 30'000;
    static constexpr ByteBuffer::Size MaxTransferredData = 64 * 1024 * 1024;

    explicit HttpClient(HttpPorts ports, int timeoutMs = DefaultTimeoutMs);
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Who hears the events (none: nullptr, the default).
    void setListener(HttpClientListener* listener);
    HttpClientListener* listener() const;

    // Replaces the name lookup (the system's resolver by default). Host
    // names that are IP addresses are never looked up.
    void setResolver(Resolver resolver);

    std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* ";
    std::string UserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)";
    // The most of a body that TransferredData() holds (never more than
    // MaxTransferredData), read at Get(): a page is only held as far as its
    // reader looks, and every page of memory held costs a fault to fill.
    ByteBuffer::Size KeptTransferredData = MaxTransferredData;

    // Starts a GET of url (UTF-8). Throws HttpError at once for 143 (a fetch
    // is under way), 152 (no server) and 153 (not http); every later failure
    // arrives through Finished().
    void Get(std::string_view url);
    // True from the moment the connection is up until it closes.
    bool Connected() const;
    // True from an accepted Get() until Finished() has been emitted.
    bool Busy() const;
    // Abandons the fetch in progress: an open connection is closed at once and
    // OnEndTransfer and OnDisconnected run before this returns; Finished() then
    // follows from the event loop with 301 "Interrupted". No fetch: no effect.
    void Interrupt();

    // The body's first bytes, at most KeptTransferredData of them.
    const ByteBuffer& TransferredData() const;
    // The length of the whole body received, kept or not.
    std::int64_t TransferredDataLength() const;
    // What the last fetch moved on its socket, from the Get() that accepted it
    // on: the request's bytes sent, and every byte of the reply received
    // (status line, headers and body, kept or not).
    std::int64_t SentBytes() const;
    std::int64_t ReceivedBytes() const;
    // The header lines (UTF-8 where valid, else Latin-1), each with its CR LF.
    const std::string& ReceivedHeaders() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tevrin
