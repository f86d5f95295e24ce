#include "platform/linux/posix/unique_fd.h"
#include "shell/qt/readable_group.h"

#include <QCoreApplication>
#include <QTest>
#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tevrin::test {
namespace {

constexpr int WaitMs = 20000;

// A socket pair: `watched` is the group's member, writing to `peer` makes it readable.
// Whether the group's descriptor would wake the event loop now: one that stays
// readable for a member nobody is to hear keeps the loop spinning.
bool wakesTheLoop(const ReadableGroup& group)
{
    pollfd p{group.groupFd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

struct Pair {
    Pair()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        watched.reset(fds[0]);
        peer.reset(fds[1]);
    }
    void poke() const { ASSERT_EQ(write(peer.get(), "x", 1), 1); }
    void drain() const
    {
        char buffer[16];
        while (read(watched.get(), buffer, sizeof buffer) > 0) {
        }
    }
    UniqueFd watched;
    UniqueFd peer;
};

TEST(ReadableGroup, EachMemberHearsOnlyItsOwnDescriptorThroughOnePolledDescriptor)
{
    ReadableGroup group;
    std::array<Pair, 3> pairs;
    std::array<int, 3> calls{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        ASSERT_TRUE(group.add(pairs[i].watched.get(), [&, i] {
            ++calls[i];
            pairs[i].drain();
        }));
    }
    EXPECT_FALSE(group.add(pairs[0].watched.get(), [] {})) << "a descriptor joins once";
    // The group's thread polls the one descriptor; the event loop, none.
    EXPECT_TRUE(group.watchedByThread());
    EXPECT_EQ(group.polledDescriptors(), 0);

    // Row: the member made readable; the calls expected after it.
    struct Row {
        std::size_t poked;
        std::array<int, 3> after;
    };
    const Row rows[] = {{1, {0, 1, 0}}, {0, {1, 1, 0}}, {2, {1, 1, 1}}, {1, {1, 2, 1}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "member " << row.poked << " made readable");
        pairs[row.poked].poke();
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls == row.after; }, WaitMs))
            << calls[0] << " " << calls[1] << " " << calls[2];
    }
}

TEST(ReadableGroup, ADisabledMemberIsNotHeardUntilEnabledAgain)
{
    ReadableGroup group;
    Pair quiet;
    Pair other;
    int quietCalls = 0;
    int otherCalls = 0;
    group.add(quiet.watched.get(), [&] {
        ++quietCalls;
        quiet.drain();
    });
    group.add(other.watched.get(), [&] {
        ++otherCalls;
        other.drain();
    });
    group.setEnabled(quiet.watched.get(), false);
    // Both readable before the loop looks: one look would report both.
    quiet.poke();
    other.poke();
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherCalls == 1; }, WaitMs));
    EXPECT_EQ(quietCalls, 0) << "heard while disabled";
    EXPECT_FALSE(wakesTheLoop(group)) << "a disabled member still wakes the loop";
    group.setEnabled(quiet.watched.get(), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quietCalls == 1; }, WaitMs));
}

TEST(ReadableGroup, AMemberRemovedDuringACallIsNotCalledAfterIt)
{
    ReadableGroup group;
    std::array<Pair, 2> pairs;
    int calls = 0;
    for (Pair& pair : pairs) {
        group.add(pair.watched.get(), [&] {
            ++calls;
            // Removes itself and the other, which was readable at the same look.
            for (Pair& p : pairs)
                group.remove(p.watched.get());
        });
    }
    for (Pair& pair : pairs)
        pair.poke();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, WaitMs));
    EXPECT_FALSE(wakesTheLoop(group)) << "a removed member still wakes the loop";
    // Still readable, but no longer members: a further look reports nothing.
    Pair marker;
    bool markerHeard = false;
    group.add(marker.watched.get(), [&] { markerHeard = true; });
    marker.poke();
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerHeard; }, WaitMs));
    EXPECT_EQ(calls, 1);
}

TEST(ReadableGroup, CallsRunOnTheGroupsThreadOneLookAtATime)
{
    ReadableGroup group;
    Pair pair;
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::thread::id> callers;
    group.add(pair.watched.get(), [&] {
        callers.push_back(std::this_thread::get_id());
        pair.drain();
    });
    // Each poke after the previous call: the group's thread waits for the
    // look to be done before it polls again, and then hears the next one.
    for (std::size_t n = 1; n <= 3; ++n) {
        pair.poke();
        ASSERT_TRUE(QTest::qWaitFor([&] { return callers.size() == n; }, WaitMs)) << n;
    }
    for (const std::thread::id& caller : callers)
        EXPECT_EQ(caller, uiThread);
}

TEST(ReadableGroup, EndsWithALookHandedOverAndNotYetTaken)
{
    auto group = std::make_unique<ReadableGroup>();
    ASSERT_TRUE(group->watchedByThread());
    Pair pair;
    int calls = 0;
    group->add(pair.watched.get(), [&] { ++calls; });
    pair.poke();
    // The look is posted to this thread, whose loop has not run since.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (!group->lookHandedOver() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(group->lookHandedOver());
    group.reset(); // must not wait for the look
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0) << "a member heard after its group ended";
}

TEST(ReadableGroup, AMembersCallMayEndTheGroup)
{
    auto group = std::make_unique<ReadableGroup>();
    Pair pair;
    bool ended = false;
    // The look that made the call must touch nothing of the group after it.
    group->add(pair.watched.get(), [&] {
        group.reset();
        ended = true;
    });
    pair.poke();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, WaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(group, nullptr);
}

} // namespace
} // namespace tevrin::test
