/*
 * Tests QtEventLoop against the real Qt event loop: posted work, timers and descriptor watches.
 * Callbacks run while QTest::qWaitFor() spins the loop, so each test sets something up, waits for
 * a visible effect and then checks counts. To show that something did not happen, a test waits for
 * a later marker instead of sleeping.
 */
#include "platform/linux/posix/unique_fd.h"
#include "qt/qt_event_loop.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tevrin::test {
namespace {

// The event-loop port as the HTTP client's course relies on it.
TEST(QtEventLoopPort, PostedWorkRunsLaterInOrder)
{
    QtEventLoop loop;
    std::vector<int> ran;
    loop.post([&] { ran.push_back(1); });
    // When this one runs, 3 is already queued and 4 is not, so 4 lands behind it and the order is
    // 1, 2, 3, 4.
    loop.post([&] {
        ran.push_back(2);
        // Posted from posted work: after what was queued before it.
        loop.post([&] { ran.push_back(4); });
    });
    loop.post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside post()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 60'000));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

// A name lookup's answer is posted from its own thread.
TEST(QtEventLoopPort, WorkPostedFromAnotherThreadRunsOnTheLoopsThread)
{
    QtEventLoop loop;
    std::atomic<bool> posted{false};
    QThread* ranOn = nullptr;
    std::thread poster([&] {
        loop.post([&] { ranOn = QThread::currentThread(); });
        posted = true;
    });
    // After the join the work is queued but has not run, since this thread has not spun its loop
    // yet. ranOn is then written and read on this thread, so it needs no lock.
    poster.join();
    ASSERT_TRUE(posted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 60'000));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(QtEventLoopPort, WorkStillPendingWhenTheLoopGoesIsDropped)
{
    bool ran = false;
    bool marker = false;
    {
        QtEventLoop loop;
        loop.post([&] { ran = true; });
    }
    // The marker is posted after the dropped work, so once it has run, the earlier work would have
    // had its turn.
    QtEventLoop other;
    other.post([&] { marker = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 60'000));
    EXPECT_FALSE(ran);
}

TEST(QtEventLoopPort, ATimerFiresOnceAndAStoppedOneNever)
{
    QtEventLoop loop;
    int fired = 0;
    int stoppedFired = 0;
    auto timer = loop.timer([&] { ++fired; });
    auto stopped = loop.timer([&] { ++stoppedFired; });
    timer->start(20);
    stopped->start(1);
    stopped->stop();
    EXPECT_EQ(fired, 0) << "nothing fires inside start()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 60'000));
    // A later timer shows the loop ran on past both.
    bool later = false;
    auto marker = loop.timer([&] { later = true; });
    // Started after the first timer fired and longer than its 20 ms, so a repeating timer would
    // have fired again by the time the marker does. The stopped timer's 1 ms is long past as well.
    marker->start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 60'000));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(stoppedFired, 0);
}

TEST(QtEventLoopPort, AWatchTellsReadableAndWritableAndEndsFromItsOwnCallback)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    // Declared before the loop and the watches, so the descriptors are closed after those are
    // destroyed.
    const UniqueFd a(pair[0]);
    const UniqueFd b(pair[1]);
    QtEventLoop loop;

    int writable = 0;
    // Declared apart from its assignment so that the callback can capture it and reset it.
    std::unique_ptr<EventLoop::Watch> write;
    write = loop.watch(a.get(), EventLoop::Ready::Write, [&] {
        ++writable;
        write.reset(); // ends it inside its own callback
    });
    int readable = 0;
    std::unique_ptr<EventLoop::Watch> read =
        loop.watch(a.get(), EventLoop::Ready::Read, [&] { ++readable; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return writable > 0; }, 60'000));
    EXPECT_EQ(readable, 0) << "nothing to read yet";

    ASSERT_EQ(::write(b.get(), "x", 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable > 0; }, 60'000));
    read.reset();
    // The byte is never read from the socket, so the watch may report it more than once; the test
    // therefore compares with the count at the reset, not with 1.
    const int readsSeen = readable;
    // More to read and room to write, but both watches are gone.
    ASSERT_EQ(::write(b.get(), "y", 1), 1);
    bool later = false;
    auto marker = loop.timer([&] { later = true; });
    marker->start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 60'000));
    EXPECT_EQ(writable, 1);
    EXPECT_EQ(readable, readsSeen);
}

} // namespace
} // namespace tevrin::test
