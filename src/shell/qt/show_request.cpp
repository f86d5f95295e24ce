/*
 * Carries a one-line request from a later copy of the program to the running one over a Unix
 * socket, with the same line format and the same user check on both sides. The sender connects,
 * retrying for a limited time, and writes its line. In the running copy the listening descriptor
 * is reported through the group; connections are then accepted, and each one gathers bytes until
 * readRequest finds a whole request or refuses them. Accepting, reading and dropping share one
 * unguarded count of peers, so they must all run on one thread.
 */
#include "shell/qt/show_request.h"

#include "core/ports/clock.h"
#include "shell/qt/readable_group.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tevrin {

namespace {

constexpr char RequestWord[] = "show";
constexpr qsizetype WordLength = sizeof RequestWord - 1;
constexpr int RetryStepMs = 20;

bool tokenByte(char c)
{
    // Bytes above 127 fail whether char is signed (they are negative) or unsigned (they exceed
    // '~').
    return c > ' ' && c <= '~';
}

bool validToken(const QByteArray& token)
{
    return !token.isEmpty() && token.size() <= ShowRequests::MaxTokenLength &&
           std::all_of(token.begin(), token.end(), tokenByte);
}

QByteArray requestLine(const QByteArray& token)
{
    QByteArray line(RequestWord);
    // A token that fails the check is left out and the plain request still goes; sent as it is, a
    // blank or newline in it would make the reader refuse or cut the line.
    if (validToken(token))
        line += ' ' + token;
    return line + '\n';
}

// Whether `received` can still become a whole request; `complete` is set when
// it is one, and `token` then holds what it carried.
bool readRequest(const QByteArray& received, bool* complete, QByteArray* token)
{
    *complete = false;
    const qsizetype head = std::min(received.size(), WordLength);
    // Only the bytes received so far are compared: "sh" passes and waits for more, "shx" is
    // refused at once.
    if (received.left(head) != QByteArray::fromRawData(RequestWord, head))
        return false;
    if (received.size() <= WordLength)
        return true;
    const qsizetype end = received.indexOf('\n', WordLength);
    if (received.at(WordLength) == '\n') {
        *complete = true;
        token->clear();
        return end == WordLength;
    }
    if (received.at(WordLength) != ' ')
        return false;
    // For "show abc\n", end is 8 and the length is 8 - 4 - 1 = 3, giving "abc". Without a newline
    // yet, -1 takes all the rest, so a bad byte or an overlong token is refused before the line
    // ends.
    const QByteArray carried = received.mid(WordLength + 1, end < 0 ? -1 : end - WordLength - 1);
    if (carried.size() > ShowRequests::MaxTokenLength ||
        !std::all_of(carried.begin(), carried.end(), tokenByte))
        return false;
    if (end < 0)
        return true;
    *complete = true;
    *token = carried;
    // Refuses "show \n": a blank must be followed by a token.
    return validToken(carried);
}

bool socketAddress(const QByteArray& path, sockaddr_un* addr)
{
    *addr = {};
    addr->sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too, so a zero byte from the clearing above
    // always ends it.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// On a connecting socket the kernel gives the credentials of the process that called listen, on an
// accepted one those of the process that connected.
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

bool requestShow(const QString& dir, std::chrono::milliseconds patience,
                 const QByteArray& activationToken)
{
    const QByteArray line = requestLine(activationToken);
    sockaddr_un addr;
    if (dir.isEmpty() || !socketAddress(QFile::encodeName(ShowRequestSocket::path(dir)), &addr))
        return false;
    const std::int64_t deadline = systemMonotonicMs() + patience.count();
    for (;;) {
        // Non-blocking, so a first copy that hangs with a full queue cannot
        // hold this one up.
        const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid())
            return false;
        if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return peerIsUs(fd.get()) &&
                   send(fd.get(), line.constData(), static_cast<size_t>(line.size()),
                        MSG_NOSIGNAL) == line.size();
        const int err = errno;
        // No socket yet or nobody on it: the first copy is still starting;
        // a full queue: it is busy.
        const bool worthRetrying =
            err == ENOENT || err == ECONNREFUSED || err == EAGAIN || err == EINTR;
        // Gives up when the next try would fall after the deadline. With a patience of 50 ms and
        // instant failures, tries run at 0, 20 and 40 ms; with 0 there is just one.
        if (!worthRetrying || systemMonotonicMs() + RetryStepMs > deadline)
            return false;
        systemSleepMs(RetryStepMs);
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
    // The caller must hold the lock by now, or this would remove a running copy's socket. Anything
    // but a socket is left in place, and bind then fails.
    if (lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.constData());

    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return;
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd.get(), ShowRequests::MaxPeers) != 0 || lstat(path.constData(), &st) != 0)
        return;
    // Set only once every step has succeeded, so a valid fd_ tells the destructor that path_ and
    // inode_ are set.
    fd_ = std::move(fd);
    path_ = path;
    inode_ = st.st_ino;
}

ShowRequestSocket::~ShowRequestSocket()
{
    if (!fd_.valid())
        return;
    struct stat st {};
    // The inode is compared so that a file another copy has since put at this path is not removed.
    if (lstat(path_.constData(), &st) == 0 && st.st_ino == inode_)
        unlink(path_.constData());
}

// One connection, read as it becomes readable; its descriptor closes with it.
class ShowRequests::Peer : public QObject {
public:
    // fd is declared before notifier, so this->fd is already set when the notifier is built; the
    // parameter has been moved from by then.
    Peer(UniqueFd fd, QObject* parent)
        : QObject(parent), fd(std::move(fd)),
          notifier(new QSocketNotifier(this->fd.get(), QSocketNotifier::Read, this))
    {
    }

    const UniqueFd fd;
    QSocketNotifier* const notifier;
    QByteArray received;
    bool dropped = false;
};

ShowRequests::ShowRequests(int listenFd, QObject* parent, ReadableGroup* group)
    : QObject(parent), listenFd_(listenFd)
{
    if (listenFd_ < 0)
        return;
    group_ = group != nullptr ? group : new ReadableGroup(this);
    group_->add(listenFd_, [this] { acceptPeers(); });
}

ShowRequests::~ShowRequests()
{
    // A group passed in outlives this object, and its callback holds this.
    if (group_ != nullptr)
        group_->remove(listenFd_);
}

void ShowRequests::acceptPeers()
{
    for (;;) {
        UniqueFd fd(accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The queue stays readable: pause rather than spin.
                group_->setEnabled(listenFd_, false);
                QTimer::singleShot(PeerTimeout, this,
                                   [this] { group_->setEnabled(listenFd_, true); });
            }
            return;
        }
        // A connection turned away closes as fd leaves scope, and the loop goes on to empty the
        // queue.
        if (peers_ >= MaxPeers || !peerIsUs(fd.get()))
            continue;
        auto* peer = new Peer(std::move(fd), this);
        ++peers_;
        connect(peer->notifier, &QSocketNotifier::activated, this,
                [this, peer] { readPeer(peer); });
        // The time runs from the accept and is not extended by bytes that arrive. With the peer as
        // context, the timer's call is void once the peer is deleted.
        QTimer::singleShot(PeerTimeout, peer, [this, peer] { dropPeer(peer); });
    }
}

void ShowRequests::readPeer(Peer* peer)
{
    if (peer->dropped)
        return;
    for (;;) {
        char buffer[MaxRequestLength];
        // The longest request is 4 + 1 + 255 + 1 = 261 bytes, and a read never takes the total
        // past that.
        const qsizetype room = MaxRequestLength - peer->received.size();
        const ssize_t n = read(peer->fd.get(), buffer, static_cast<size_t>(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            dropPeer(peer);
            return;
        }
        peer->received.append(buffer, n);
        bool complete = false;
        QByteArray token;
        if (!readRequest(peer->received, &complete, &token)) {
            dropPeer(peer);
            return;
        }
        if (complete) {
            // Dropped before the signal, so that slots see the lowered count; nothing of this
            // object is used after the emit.
            dropPeer(peer);
            emit showRequested(token);
            return;
        }
        if (peer->received.size() == MaxRequestLength) {
            dropPeer(peer);
            return;
        }
    }
}

void ShowRequests::dropPeer(Peer* peer)
{
    // The timeout can still fire between a drop and the deletion; the flag keeps peers_ from being
    // lowered twice.
    if (peer->dropped)
        return;
    peer->dropped = true;
    peer->notifier->setEnabled(false);
    --peers_;
    // Not deleted here: this may run inside its notifier's signal.
    peer->deleteLater();
}

} // namespace tevrin
