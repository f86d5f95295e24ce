#include "platform/windows/net/event_loop.h"
#include "unit/windows_net/message_pump.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace tevrin::test {
namespace {

// The event-loop port as the HTTP client's course relies on it, as
// QtEventLoop keeps it on Linux.
TEST(WindowsEventLoopPort, PostedWorkRunsLaterInOrder)
{
    WindowsEventLoop loop;
    std::vector<int> ran;
    loop.post([&] { ran.push_back(1); });
    loop.post([&] {
        ran.push_back(2);
        // Posted from posted work: after what was queued before it.
        loop.post([&] { ran.push_back(4); });
    });
    loop.post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside post()";
    ASSERT_TRUE(runUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

// A name lookup's answer is posted from its own thread: many at once, each
// posting thread's work in its order, all of it on the loop's thread.
TEST(WindowsEventLoopPort, WorkPostedFromOtherThreadsRunsOnTheLoopsThreadInOrder)
{
    WindowsEventLoop loop;
    constexpr int Threads = 4;
    constexpr int Each = 200;
    std::vector<std::vector<int>> ran(Threads);
    std::atomic<int> wrongThread{0};
    const DWORD loopThread = ::GetCurrentThreadId();
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < Each; ++i)
                loop.post([&, t, i] {
                    if (::GetCurrentThreadId() != loopThread)
                        ++wrongThread;
                    ran[static_cast<std::size_t>(t)].push_back(i);
                });
        });
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(runUntil([&] {
        for (const auto& r : ran)
            if (r.size() < Each)
                return false;
        return true;
    }));
    EXPECT_EQ(wrongThread, 0);
    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE(t);
        std::vector<int> expected(Each);
        for (int i = 0; i < Each; ++i)
            expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(ran[static_cast<std::size_t>(t)], expected);
    }
}

TEST(WindowsEventLoopPort, WorkStillPendingWhenTheLoopGoesIsDropped)
{
    bool ran = false;
    bool marker = false;
    {
        WindowsEventLoop loop;
        loop.post([&] { ran = true; });
    }
    WindowsEventLoop other;
    other.post([&] { marker = true; });
    ASSERT_TRUE(runUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

TEST(WindowsEventLoopPort, ATimerFiresOnceAndAStoppedOrDestroyedOneNever)
{
    WindowsEventLoop loop;
    int fired = 0;
    int stoppedFired = 0;
    int destroyedFired = 0;
    auto timer = loop.timer([&] { ++fired; });
    auto stopped = loop.timer([&] { ++stoppedFired; });
    auto destroyed = loop.timer([&] { ++destroyedFired; });
    timer->start(20);
    stopped->start(1);
    stopped->stop();
    destroyed->start(1);
    destroyed.reset();
    EXPECT_EQ(fired, 0) << "nothing fires inside start()";
    ASSERT_TRUE(runUntil([&] { return fired > 0; }));
    // A later timer shows the loop ran on past all three.
    bool later = false;
    auto marker = loop.timer([&] { later = true; });
    marker->start(100);
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(stoppedFired, 0);
    EXPECT_EQ(destroyedFired, 0);
}

TEST(WindowsEventLoopPort, ATimerMayBeRestartedAndDestroyedFromItsOwnCallback)
{
    WindowsEventLoop loop;
    int fired = 0;
    std::unique_ptr<EventLoop::Timer> timer;
    timer = loop.timer([&] {
        if (++fired < 3)
            timer->start(1);
        else
            timer.reset();
    });
    timer->start(1);
    ASSERT_TRUE(runUntil([&] { return !timer; }));
    EXPECT_EQ(fired, 3);
}

// Two ends of a loopback TCP connection, non-blocking.
struct Connection {
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;

    Connection()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(listener, 1);
        client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = ::accept(listener, nullptr, nullptr);
        ::closesocket(listener);
        u_long nonBlocking = 1;
        ::ioctlsocket(client, FIONBIO, &nonBlocking);
        ::ioctlsocket(server, FIONBIO, &nonBlocking);
    }
    ~Connection()
    {
        ::closesocket(client);
        ::closesocket(server);
        ::WSACleanup();
    }
    bool ok() const { return client != INVALID_SOCKET && server != INVALID_SOCKET; }
};

TEST(WindowsEventLoopPort, AWatchTellsReadableAndWritableAndEndsFromItsOwnCallback)
{
    const Connection pair;
    ASSERT_TRUE(pair.ok());
    WindowsEventLoop loop;

    int writable = 0;
    std::unique_ptr<EventLoop::Watch> write;
    write = loop.watch(pair.client, EventLoop::Ready::Write, [&] {
        ++writable;
        write.reset(); // ends it inside its own callback
    });
    int readable = 0;
    std::unique_ptr<EventLoop::Watch> read =
        loop.watch(pair.client, EventLoop::Ready::Read, [&] { ++readable; });
    EXPECT_EQ(writable, 0) << "nothing runs inside watch()";
    ASSERT_TRUE(runUntil([&] { return writable > 0; }));
    EXPECT_EQ(readable, 0) << "nothing to read yet";

    ASSERT_EQ(::send(pair.server, "x", 1, 0), 1);
    ASSERT_TRUE(runUntil([&] { return readable > 0; }));
    read.reset();
    const int readsSeen = readable;
    // More to read and room to write, but both watches are gone.
    ASSERT_EQ(::send(pair.server, "y", 1, 0), 1);
    bool later = false;
    auto marker = loop.timer([&] { later = true; });
    marker->start(100);
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_EQ(writable, 1);
    EXPECT_EQ(readable, readsSeen);
}

// Winsock tells a socket's state once; the port tells it for as long as it
// holds, as the client's course expects of a watch.
TEST(WindowsEventLoopPort, AWatchIsToldAgainWhileTheSocketStaysReady)
{
    const Connection pair;
    ASSERT_TRUE(pair.ok());
    WindowsEventLoop loop;

    // Writable all along, and nothing written: told again and again.
    int first = 0;
    auto write = loop.watch(pair.client, EventLoop::Ready::Write, [&] { ++first; });
    ASSERT_TRUE(runUntil([&] { return first >= 3; }));
    write.reset();
    // A second watch for writing, long after Winsock told the first.
    int second = 0;
    write = loop.watch(pair.client, EventLoop::Ready::Write, [&] {
        ++second;
        write.reset();
    });
    ASSERT_TRUE(runUntil([&] { return second > 0; }));

    // Data left unread: told again and again, and then until all is read,
    // one byte at a time.
    ASSERT_EQ(::send(pair.server, "abc", 3, 0), 3);
    int unread = 0;
    auto idle = loop.watch(pair.client, EventLoop::Ready::Read, [&] { ++unread; });
    ASSERT_TRUE(runUntil([&] { return unread >= 3; }));
    idle.reset();
    std::string received;
    auto read = loop.watch(pair.client, EventLoop::Ready::Read, [&] {
        char byte;
        if (::recv(pair.client, &byte, 1, 0) == 1)
            received += byte;
    });
    ASSERT_TRUE(runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, "abc");

    // The peer's close is readable too.
    bool closed = false;
    read = loop.watch(pair.client, EventLoop::Ready::Read, [&] {
        char byte;
        if (::recv(pair.client, &byte, 1, 0) == 0) {
            closed = true;
            read.reset();
        }
    });
    ::shutdown(pair.server, SD_SEND);
    ASSERT_TRUE(runUntil([&] { return closed; }));
}

} // namespace
} // namespace tevrin::test
