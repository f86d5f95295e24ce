#include "app/show_request.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tevrin {

namespace {

constexpr char Request[] = "show\n";
constexpr qsizetype RequestLength = sizeof Request - 1;
constexpr auto RetryStep = std::chrono::milliseconds(20);

// False for an empty path or one with no room left for the ending zero: where sun_path holds 108
// bytes, 107 fit. Clearing addr first supplies that zero, which the constructor below needs when
// it reads the path back as a C string.
bool socketAddress(const QByteArray& path, sockaddr_un* addr)
{
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

bool peerIsUs(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == geteuid();
}

} // namespace

QString ShowRequestSocket::path(const QString& dir)
{
    return dir + QStringLiteral("/GarrundTevrin.sock");
}

bool requestShow(const QString& dir, std::chrono::milliseconds patience)
{
    sockaddr_un addr;
    if (dir.isEmpty() || !socketAddress(QFile::encodeName(ShowRequestSocket::path(dir)), &addr))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Non-blocking, so a first copy that hangs with a full queue cannot
        // hold this one up.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            const bool sent =
                peerIsUs(fd) && send(fd, Request, RequestLength, MSG_NOSIGNAL) == RequestLength;
            close(fd);
            return sent;
        }
        const int err = errno;
        close(fd);
        // No socket yet or nobody on it: the first copy is still starting;
        // a full queue: it is busy.
        const bool worthRetrying =
            err == ENOENT || err == ECONNREFUSED || err == EAGAIN || err == EINTR;
        if (!worthRetrying || std::chrono::steady_clock::now() + RetryStep > deadline)
            return false;
        std::this_thread::sleep_for(RetryStep);
    }
}

ShowRequestSocket::ShowRequestSocket(const QString& dir)
{
    sockaddr_un addr;
    if (dir.isEmpty() || !socketAddress(QFile::encodeName(path(dir)), &addr))
        return;
    const QByteArray path = addr.sun_path;
    // One left by a copy that did not end in order; the lock says it is gone.
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.constData());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, ShowRequests::MaxPeers) != 0 || lstat(path.constData(), &st) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
    path_ = path;
    inode_ = st.st_ino;
}

ShowRequestSocket::~ShowRequestSocket()
{
    if (fd_ < 0)
        return;
    struct stat st {};
    if (lstat(path_.constData(), &st) == 0 && st.st_ino == inode_)
        unlink(path_.constData());
    close(fd_);
}

// One connection, read as it becomes readable; its descriptor closes with it.
class ShowRequests::Peer : public QObject {
public:
    Peer(int fd, QObject* parent)
        : QObject(parent), fd(fd), notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
    }
    ~Peer() override { close(fd); }

    const int fd;
    QSocketNotifier* const notifier;
    QByteArray received;
    bool dropped = false;
};

ShowRequests::ShowRequests(int listenFd, QObject* parent) : QObject(parent), listenFd_(listenFd)
{
    if (listenFd_ < 0)
        return;
    notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ShowRequests::acceptPeers);
}

void ShowRequests::acceptPeers()
{
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The queue stays readable: pause rather than spin.
                notifier_->setEnabled(false);
                QTimer::singleShot(PeerTimeout, this, [this] { notifier_->setEnabled(true); });
            }
            return;
        }
        if (peers_ >= MaxPeers || !peerIsUs(fd)) {
            close(fd);
            continue;
        }
        auto* peer = new Peer(fd, this);
        ++peers_;
        connect(peer->notifier, &QSocketNotifier::activated, this,
                [this, peer] { readPeer(peer); });
        QTimer::singleShot(PeerTimeout, peer, [this, peer] { dropPeer(peer); });
    }
}

void ShowRequests::readPeer(Peer* peer)
{
    if (peer->dropped)
        return;
    for (;;) {
        char buffer[RequestLength];
        const qsizetype room = RequestLength - peer->received.size();
        const ssize_t n = read(peer->fd, buffer, static_cast<size_t>(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            dropPeer(peer);
            return;
        }
        peer->received.append(buffer, n);
        const QByteArray expected = QByteArray::fromRawData(Request, peer->received.size());
        if (peer->received != expected) {
            dropPeer(peer);
            return;
        }
        if (peer->received.size() == RequestLength) {
            dropPeer(peer);
            emit showRequested();
            return;
        }
    }
}

void ShowRequests::dropPeer(Peer* peer)
{
    // The timeout can still fire between a drop and the deletion; without this test peers_ would
    // be lowered twice.
    if (peer->dropped)
        return;
    peer->dropped = true;
    peer->notifier->setEnabled(false);
    --peers_;
    // Not deleted here: this may run inside its notifier's signal.
    peer->deleteLater();
}

} // namespace tevrin
