/*
 * Plays one scripted response to each connection on a loopback port and records the bytes
 * received. accept() gives each connection a slot in requests_, gathers its bytes there and calls
 * respond() once the blank line is in. Everything is driven by signals, so the test must run its
 * event loop for the server to answer.
 */
#include "unit/http/loopback_server.h"

#include <QTimer>
#include <sys/socket.h>

namespace tevrin::test {

LoopbackServer::LoopbackServer(ServerScript script) : script_(std::move(script))
{
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("loopback server: %s", qPrintable(server_.errorString()));
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer()
{
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket)
            socket->abort();
}

QString LoopbackServer::url(const QString& pathAndQuery) const
{
    // The path is inserted last, so percent signs in it, as in "%20", are not taken for place
    // markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery);
}

bool LoopbackServer::requestComplete() const
{
    return !requests_.isEmpty() && requests_.last().contains("\r\n\r\n");
}

void LoopbackServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The slot is captured by index because appending may move the list's elements; slots are
        // never removed, so the index stays valid.
        const qsizetype index = requests_.size();
        requests_.append(QByteArray());
        sockets_.append(socket);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
            // The whole slot is searched, as the blank line may be split between two reads.
            // Comparing before and after makes the response go out once per connection.
            const bool wasComplete = requests_[index].contains("\r\n\r\n");
            requests_[index] += socket->readAll();
            if (!wasComplete && requests_[index].contains("\r\n\r\n"))
                respond(socket);
        });
    }
}

void LoopbackServer::respond(QTcpSocket* socket)
{
    // A copy, so a later setScript() does not change a response already trickling out.
    const ServerScript script = script_;
    if (script.trickleMs > 0) {
        // Owned by the socket, so the ticking ends with it.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, script, sent] {
            if (*sent < script.response.size())
                socket->write(script.response.mid((*sent)++, 1));
        });
        timer->start(script.trickleMs);
        return;
    }
    socket->write(script.response);
    switch (script.end) {
    case ServerScript::End::Close:
        socket->disconnectFromHost();
        break;
    case ServerScript::End::Reset: {
        // Everything is handed to the kernel first; a zero linger then makes
        // the close a reset.
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(5000)) {
        }
        // Set before abort(), which gives up the descriptor.
        const linger abortive{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                     sizeof(abortive));
        socket->abort();
        break;
    }
    case ServerScript::End::Hold:
        break;
    }
}

quint16 refusingPort()
{
    // The port is read before close(), after which serverPort() returns 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace tevrin::test
