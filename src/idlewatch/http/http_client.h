#pragma once

#include "base/qt_utf8.h"
#include "core/base/errors.h"
#include "core/http/byte_buffer.h"
#include "idlewatch/http/host_lookup.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace tevrin {

// A failed fetch: its code and description; what() is "<code>: <description>".
class HttpError : public Error {
public:
    HttpError(int code, const QString& description)
        : Error(toUtf8String(QStringLiteral("%1: %2").arg(code).arg(description))), code_(code),
          description_(description)
    {
    }
    int code() const { return code_; }
    QString description() const { return description_; }

private:
    int code_;
    QString description_;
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
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30'000;
    static constexpr qsizetype MaxTransferredData = 64 * 1024 * 1024;

    explicit HttpClient(int timeoutMs = DefaultTimeoutMs, QObject* parent = nullptr);
    ~HttpClient() override;

    // Replaces the name lookup (the system's resolver by default). Host
    // names that are IP addresses are never looked up.
    void setResolver(Resolver resolver);

    QString Accept = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* ");
    QString UserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)");
    // The most of a body that TransferredData() holds (never more than
    // MaxTransferredData), read at Get(): a page is only held as far as its
    // reader looks, and every page of memory held costs a fault to fill.
    qsizetype KeptTransferredData = MaxTransferredData;

    // Starts a GET of url. Throws HttpError at once for 143 (a fetch is under
    // way), 152 (no server) and 153 (not http); every later failure arrives
    // through Finished().
    void Get(const QString& url);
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
    qint64 TransferredDataLength() const;
    QString ReceivedHeaders() const;

signals:
    void OnConnected(int statusCode, const QString& description);
    void OnDisconnected(int statusCode, const QString& description);
    void OnEndTransfer(int direction);
    void OnError(int errorCode, const QString& description);
    // The fetch is over. ok false: failureCode / failureDescription say why.
    void Finished(bool ok, int failureCode, const QString& failureDescription);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tevrin
