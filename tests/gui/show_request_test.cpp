// A later copy asking the running one for its window: the socket beside the
// lock, and a listener that no peer can freeze or fool.
#include "shell/qt/show_request.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tevrin::test {
namespace {

using namespace std::chrono_literals;

// Long enough for a peer the listener drops on its timer.
constexpr int WaitMs = 5000;

class PrivateFolder {
public:
    PrivateFolder() { chmod(QFile::encodeName(dir_.path()).constData(), 0700); }
    QString path() const { return dir_.path(); }
    QByteArray socketPath() const { return QFile::encodeName(ShowRequestSocket::path(path())); }

private:
    QTemporaryDir dir_;
};

// A peer that speaks raw bytes, as any local program could.
class RawPeer {
public:
    explicit RawPeer(const QByteArray& socketPath)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPeer()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes)
    {
        ASSERT_EQ(::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
    }
    void shutdownWrite() { shutdown(fd_, SHUT_WR); }
    // Whether the listener has closed its end (the event loop runs meanwhile).
    bool waitForClose(int ms)
    {
        return QTest::qWaitFor(
            [this] {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 0) != 1)
                    return false;
                char c;
                const ssize_t n = recv(fd_, &c, 1, MSG_DONTWAIT);
                return n == 0 || (n < 0 && errno == ECONNRESET);
            },
            ms);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct Listener {
    explicit Listener(const PrivateFolder& folder) : socket(folder.path()), requests(socket.fd()) {}
    ShowRequestSocket socket;
    ShowRequests requests;
    QSignalSpy shown{&requests, &ShowRequests::showRequested};

    // Not QSignalSpy::wait(): an earlier test's quit makes every nested event
    // loop return at once.
    bool waitForShown(int count = 1)
    {
        return QTest::qWaitFor([&] { return shown.count() >= count; }, WaitMs);
    }
};

TEST(ShowRequest, ALaterCopysRequestReachesTheRunningOne)
{
    PrivateFolder folder;
    Listener listener(folder);
    ASSERT_GE(listener.socket.fd(), 0);
    EXPECT_TRUE(requestShow(folder.path(), 1s));
    EXPECT_TRUE(listener.waitForShown());
    EXPECT_TRUE(requestShow(folder.path(), 1s)) << "and again";
    EXPECT_TRUE(listener.waitForShown(2));
}

struct PeerCase {
    const char* name;
    std::vector<QByteArray> pieces; // written one after the other
    bool closeAfter;                // the peer ends its side when done
    bool shows;
    QByteArray token = {}; // the activation token the request hands on
};

const QByteArray LongestToken(ShowRequests::MaxTokenLength, 'k');

class ShowRequestPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(ShowRequestPeer, OnlyTheExactRequestShowsAndEveryPeerIsLetGo)
{
    const PeerCase& c = GetParam();
    PrivateFolder folder;
    Listener listener(folder);
    RawPeer peer(folder.socketPath());
    ASSERT_TRUE(peer.connected());
    for (const QByteArray& piece : c.pieces) {
        peer.send(piece);
        QCoreApplication::processEvents();
    }
    if (c.closeAfter)
        peer.shutdownWrite();
    // A peer that never finishes is dropped on the listener's timer.
    EXPECT_TRUE(peer.waitForClose(WaitMs)) << "the listener still holds the peer";
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.shown.count(), c.shows ? 1 : 0);
    if (c.shows) {
        EXPECT_EQ(listener.shown.first().first().toByteArray(), c.token);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.requests.waitingPeers() == 0; }, WaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ShowRequestPeer,
    ::testing::Values(
        PeerCase{"Request", {"show\n"}, false, true},
        PeerCase{"RequestThenEnd", {"show\n"}, true, true},
        PeerCase{"RequestInPieces", {"sh", "o", "w\n"}, false, true},
        PeerCase{"SaysNothing", {}, false, false}, PeerCase{"EndsAtOnce", {}, true, false},
        PeerCase{"EndsHalfway", {"sho"}, true, false},
        PeerCase{"StopsHalfway", {"sho"}, false, false},
        PeerCase{"WrongWord", {"shout\n"}, false, false},
        PeerCase{"WrongCase", {"SHOW\n"}, false, false},
        PeerCase{"NoLineEnd", {"show"}, true, false},
        PeerCase{"Flood", {QByteArray(65536, 'x')}, false, false},
        PeerCase{"WithToken", {"show a1_B-2.c\n"}, false, true, "a1_B-2.c"},
        PeerCase{"TokenInPieces", {"show", " a1", "b2\n"}, false, true, "a1b2"},
        PeerCase{"LongestToken", {"show " + LongestToken + "\n"}, false, true, LongestToken},
        PeerCase{"TokenTooLong", {"show " + LongestToken + "k\n"}, false, false},
        PeerCase{"TokenFlood", {"show " + QByteArray(65536, 'k')}, false, false},
        PeerCase{"EmptyToken", {"show \n"}, false, false},
        PeerCase{"TokenWithBlank", {"show a b\n"}, false, false},
        PeerCase{"TokenWithControl", {"show a\x1b[2Jb\n"}, false, false},
        PeerCase{"TokenNotAscii", {"show \xc3\xa9\n"}, false, false},
        PeerCase{"TokenNoLineEnd", {"show abc"}, true, false},
        PeerCase{"TwoBlanks", {"show  abc\n"}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowRequest, TheLaunchersTokenGoesAlongWhenItIsSound)
{
    PrivateFolder folder;
    Listener listener(folder);
    const struct {
        QByteArray given;
        QByteArray received;
    } cases[] = {
        {"sway-token_0123abcd", "sway-token_0123abcd"},
        {LongestToken, LongestToken},
        {QByteArray(), QByteArray()},
        // Not a token: the request goes without one.
        {LongestToken + "k", QByteArray()},
        {"two words", QByteArray()},
        {"line\nshow evil", QByteArray()},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.left(40).toStdString());
        EXPECT_TRUE(requestShow(folder.path(), 1s, c.given));
        ASSERT_TRUE(listener.waitForShown(++count));
        EXPECT_EQ(listener.shown.last().first().toByteArray(), c.received);
    }
}

TEST(ShowRequest, SilentPeersHoldUpNobody)
{
    PrivateFolder folder;
    Listener listener(folder);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < ShowRequests::MaxPeers + 3; ++i) {
        SCOPED_TRACE(testing::Message() << "peer " << i + 1);
        silent.push_back(std::make_unique<RawPeer>(folder.socketPath()));
        ASSERT_TRUE(silent.back()->connected());
        // Taken in before the next one comes, as the running program would:
        // a peer within the limit waits; those past it are turned away at
        // once, not on the timer.
        if (i < ShowRequests::MaxPeers) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return listener.requests.waitingPeers() == i + 1; }, WaitMs));
        } else {
            EXPECT_TRUE(silent.back()->waitForClose(ShowRequests::PeerTimeout.count() / 2));
        }
    }
    EXPECT_EQ(listener.requests.waitingPeers(), ShowRequests::MaxPeers);

    // Once the silent ones are let go, a real request gets through.
    EXPECT_TRUE(silent.front()->waitForClose(WaitMs));
    EXPECT_TRUE(requestShow(folder.path(), 1s));
    EXPECT_TRUE(listener.waitForShown());
}

TEST(ShowRequest, ALaterCopyWaitsForAFirstOneStillStarting)
{
    PrivateFolder folder;
    auto asked = std::async(std::launch::async, [&] { return requestShow(folder.path(), 3s); });
    // Let it find no socket first.
    EXPECT_EQ(asked.wait_for(100ms), std::future_status::timeout);
    Listener listener(folder);
    EXPECT_TRUE(listener.waitForShown());
    EXPECT_TRUE(asked.get());
}

TEST(ShowRequest, NobodyListeningEndsTheRequestAfterItsPatience)
{
    PrivateFolder folder;
    EXPECT_FALSE(requestShow(folder.path(), 50ms)) << "no socket";
    EXPECT_FALSE(requestShow(QString(), 50ms)) << "no folder";
    EXPECT_FALSE(requestShow(folder.path() + QString(120, QLatin1Char('d')), 50ms))
        << "a path too long for a socket";

    // One left behind by a copy that was killed: bound, nobody accepting.
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, folder.socketPath().constData());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }
    EXPECT_FALSE(requestShow(folder.path(), 50ms)) << "a stale socket";
    // The next first copy takes the place over.
    Listener listener(folder);
    EXPECT_TRUE(requestShow(folder.path(), 1s));
    EXPECT_TRUE(listener.waitForShown());
}

TEST(ShowRequest, TheSocketGoesWithTheRunningCopy)
{
    PrivateFolder folder;
    {
        const ShowRequestSocket socket(folder.path());
        struct stat st {};
        ASSERT_EQ(lstat(folder.socketPath().constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
    EXPECT_NE(access(folder.socketPath().constData(), F_OK), 0);
    EXPECT_EQ(ShowRequestSocket(QString()).fd(), -1);
}

// A child of another user sends the request; returns how it ended: 0 when
// the listener closed it, 1 when it could not connect, 2 when it was held.
int requestAsOtherUser(const QByteArray& socketPath)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socketPath.constData());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            _exit(1);
        [[maybe_unused]] auto sent = send(fd, "show\n", 5, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char c;
        _exit(poll(&p, 1, WaitMs) == 1 && recv(fd, &c, 1, 0) <= 0 ? 0 : 2);
    }
    int status = -1;
    if (!QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 2 * WaitMs)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShowRequest, AnotherUserIsNeverHeard)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    PrivateFolder folder;
    Listener listener(folder);
    EXPECT_EQ(requestAsOtherUser(folder.socketPath()), 1) << "the private folder keeps it out";
    // Even where the folder lets it in, the listener asks who is calling.
    chmod(QFile::encodeName(folder.path()).constData(), 0755);
    chmod(folder.socketPath().constData(), 0777);
    EXPECT_EQ(requestAsOtherUser(folder.socketPath()), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.shown.count(), 0);
    // And ours still is, heard after the other's: that one never showed.
    EXPECT_TRUE(requestShow(folder.path(), 1s));
    EXPECT_TRUE(listener.waitForShown());
    EXPECT_EQ(listener.shown.count(), 1);
}

} // namespace
} // namespace tevrin::test
