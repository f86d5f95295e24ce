#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

namespace tevrin::test {

// What the server does once a request's blank line has arrived.
struct ServerScript {
    enum class End {
        Close, // an orderly close once everything is sent
        Reset, // a reset (RST) right after the response
        Hold,  // the connection stays open
    };
    QByteArray response;
    End end = End::Close;
    // When positive, the response goes out one byte per interval and the
    // connection stays open.
    int trickleMs = 0;
};

// A scripted HTTP server on 127.0.0.1, on a port of the kernel's choosing,
// running on the test's own event loop.
class LoopbackServer : public QObject {
public:
    explicit LoopbackServer(ServerScript script);
    ~LoopbackServer() override;

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;
    // The same in UTF-8, as the client takes it.
    std::string address(const QString& pathAndQuery = QStringLiteral("/")) const
    {
        return url(pathAndQuery).toStdString();
    }

    // The bytes each accepted connection sent, in the order they came.
    const QList<QByteArray>& requests() const { return requests_; }
    int connections() const { return static_cast<int>(requests_.size()); }
    // Whether the request of the last connection is complete.
    bool requestComplete() const;

    void setScript(ServerScript script) { script_ = std::move(script); }

private:
    void accept();
    void respond(QTcpSocket* socket);

    QTcpServer server_;
    ServerScript script_;
    QList<QByteArray> requests_;
    QList<QPointer<QTcpSocket>> sockets_;
};

// A loopback port on which nothing listens: connecting to it is refused.
quint16 refusingPort();

} // namespace tevrin::test
