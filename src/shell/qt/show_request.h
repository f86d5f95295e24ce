#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>

class QSocketNotifier;

namespace tevrin {

class ReadableGroup;

// A later copy asks the running one to bring its window up, over a Unix
// socket beside the single-instance lock in the user's private folder. The
// request is the line "show\n", or "show TOKEN\n" with the activation token
// the later copy's launcher gave it (XDG_ACTIVATION_TOKEN), which a Wayland
// compositor wants before it brings a window forward; both sides check that
// the other end belongs to the same user.

// The later copy's side. Waits up to `patience` for a first copy that holds
// the lock but is not listening yet. False when no request was delivered. A
// token that is empty, too long or not printable is left out.
bool requestShow(const QString& dir, std::chrono::milliseconds patience,
                 const QByteArray& activationToken = {});

// The running copy's listening socket, made as soon as the lock is held so
// that a request sent during start-up waits in its queue until the event
// loop runs. Removes its socket file when it goes.
class ShowRequestSocket {
public:
    // An empty dir makes no socket.
    explicit ShowRequestSocket(const QString& dir);
    ~ShowRequestSocket();
    ShowRequestSocket(const ShowRequestSocket&) = delete;
    ShowRequestSocket& operator=(const ShowRequestSocket&) = delete;

    // -1 when the socket could not be made.
    int fd() const { return fd_.get(); }

    static QString path(const QString& dir);

private:
    UniqueFd fd_;
    QByteArray path_;
    unsigned long inode_ = 0;
};

// Takes requests on the UI thread and never blocks on a peer: one of another
// user is dropped at once, one that has not made its request within
// PeerTimeout is dropped then, and past MaxPeers waiting ones new ones are
// turned away.
class ShowRequests : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPeers = 8;
    static constexpr std::chrono::milliseconds PeerTimeout{1000};
    // Printable ASCII without blanks, as tokens are.
    static constexpr qsizetype MaxTokenLength = 255;
    static constexpr qsizetype MaxRequestLength = 4 + 1 + MaxTokenLength + 1;

    // listenFd stays the caller's; -1 listens to nothing. It is watched in
    // `group` (which outlives this), or in one of its own.
    explicit ShowRequests(int listenFd, QObject* parent = nullptr, ReadableGroup* group = nullptr);
    ~ShowRequests() override;

    int waitingPeers() const { return peers_; }

signals:
    // The token is empty when the request carried none.
    void showRequested(const QByteArray& activationToken);

private:
    class Peer;

    void acceptPeers();
    void readPeer(Peer* peer);
    void dropPeer(Peer* peer);

    int listenFd_ = -1;
    ReadableGroup* group_ = nullptr;
    int peers_ = 0;
};

} // namespace tevrin
