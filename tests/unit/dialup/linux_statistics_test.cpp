/*
 * Tests the counting of sent and received bytes for the link handed to slot 1, with the counters
 * read from a class/net folder that the tests build. startStatistics needs a folder it can list,
 * setSlotConnection names the link by ifindex, and refreshStatistics adds what its counters gained
 * since the last reading. The first reading of a link only sets the base, so old traffic does not
 * count. The tests move the fixture's counters between refreshes and compare the totals.
 */
#include "net_fixture.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

using test::NetFixture;

LinuxDialUpConfig configFor(const QString& classNet)
{
    LinuxDialUpConfig config;
    config.classNetDir = classNet;
    return config;
}

NetFixture::Link ppp(const char* name, std::uint32_t ifindex, std::uint64_t tx, std::uint64_t rx)
{
    NetFixture::Link l;
    l.name = QString::fromLatin1(name);
    l.ifindex = ifindex;
    l.tx = tx;
    l.rx = rx;
    return l;
}

// The reason must name the folder and carry the system's text for ENOENT or ENOTDIR, so the two
// cases can be told apart.
TEST(LinuxStatisticsStart, FailsWithAReasonWhenTheListCannotBeRead)
{
    NetFixture net;
    NetFixture::writeFile(net.root() + QStringLiteral("/file"), QStringLiteral("x"));
    const struct {
        const char* name;
        QString dir;
        const char* reason;
    } cases[] = {
        {"missing", net.root() + QStringLiteral("/missing"), "No such file or directory"},
        {"not a folder", net.root() + QStringLiteral("/file"), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxDialUpStatistics stats(configFor(c.dir));
        EXPECT_FALSE(stats.startStatistics(true, true));
        // Both values go in with one arg() call, so a percent sign in the path is not taken for a
        // marker.
        EXPECT_EQ(stats.errInfo(), QStringLiteral("Network statistics cannot be read from %1: %2")
                                       .arg(c.dir, QString::fromLatin1(c.reason))
                                       .toStdString());
        // The second attempt after switching sources fails the same way.
        stats.setUsePDH(true);
        EXPECT_FALSE(stats.startStatistics(true, true));
        EXPECT_FALSE(stats.errInfo().empty());
    }
}

TEST(LinuxStatisticsStart, EmptiesErrInfoAndStartsAtZero)
{
    NetFixture net;
    LinuxDialUpStatistics stats(configFor(net.classNet() + QStringLiteral("-later")));
    ASSERT_FALSE(stats.startStatistics(true, true));
    ASSERT_FALSE(stats.errInfo().empty());

    NetFixture good;
    good.add(ppp("ppp0", 3, 5000, 7000));
    LinuxDialUpStatistics ok(configFor(good.classNet()));
    // The slot is set before the start, so the start itself takes 5000 and 7000 as the base. The
    // refresh then gives 5100 - 5000 = 100 and 7300 - 7000 = 300.
    ok.setSlotConnection(1, 3);
    EXPECT_TRUE(ok.startStatistics(true, true));
    EXPECT_TRUE(ok.errInfo().empty());
    EXPECT_EQ(ok.xmitCount(0), 0);
    EXPECT_EQ(ok.recvCount(0), 0);
    good.setCounters(QStringLiteral("ppp0"), 5100, 7300);
    ok.refreshStatistics();
    EXPECT_EQ(ok.xmitCount(0), 100);
    EXPECT_EQ(ok.recvCount(0), 300);

    // Stopping is not a way to read counts.
    EXPECT_FALSE(ok.startStatistics(false, false));
    // The start answers false for a stop as well as for a failure; only the empty errInfo tells
    // them apart.
    EXPECT_TRUE(ok.errInfo().empty());
}

TEST(LinuxStatistics, CountsTheWatchedLinkFromTheLastReset)
{
    NetFixture net;
    net.add(ppp("ppp0", 3, 1000, 2000));
    net.add(ppp("ppp1", 4, 50, 60));
    LinuxDialUpStatistics stats(configFor(net.classNet()));
    ASSERT_TRUE(stats.startStatistics(true, true));

    // The steps build on each other. The reset at 1600 makes 1610 count as 10. What ppp0 sends
    // while no link is set is not counted. ppp1 then starts from a base of 100, so 105 adds 5 to
    // the 10 kept, giving 15, and 130 received adds 30 to 20, giving 50.
    const struct {
        const char* step;
        std::uint32_t handle; // handed to slot 1 before the refresh
        std::uint64_t tx0, rx0, tx1, rx1;
        bool reset;
        std::int64_t xmit, recv;
    } steps[] = {
        {"handed over: the first reading is the base", 3, 1000, 2000, 50, 60, false, 0, 0},
        {"traffic", 3, 1500, 2600, 50, 60, false, 500, 600},
        {"the other link moves, slot 1 does not see it", 3, 1500, 2600, 90, 99, false, 500, 600},
        {"more traffic", 3, 1501, 2700, 90, 99, false, 501, 700},
        {"reset takes the readings as zero", 3, 1600, 2800, 90, 99, true, 0, 0},
        {"after the reset", 3, 1610, 2820, 90, 99, false, 10, 20},
        {"no connection: counts stay", 0, 1700, 2900, 90, 99, false, 10, 20},
        {"another link: counts go on from there", 4, 1700, 2900, 100, 100, false, 10, 20},
        {"its traffic", 4, 1700, 2900, 105, 130, false, 15, 50},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        net.setCounters(QStringLiteral("ppp0"), s.tx0, s.rx0);
        net.setCounters(QStringLiteral("ppp1"), s.tx1, s.rx1);
        // Handing over the same link again must not set a new base, or the traffic step would give
        // 0 and not 500.
        stats.setSlotConnection(1, s.handle);
        // The reset has to read the counters itself: from the last refresh, at 1501, the next step
        // would count 109 and not 10.
        if (s.reset)
            stats.resetStatistics();
        else
            stats.refreshStatistics();
        EXPECT_EQ(stats.xmitCount(0), s.xmit);
        EXPECT_EQ(stats.recvCount(0), s.recv);
        // Slot 1 is the only one with a link, so indexes 0 and 1 must agree.
        EXPECT_EQ(stats.xmitCount(1), s.xmit);
        EXPECT_EQ(stats.recvCount(1), s.recv);
    }
}

TEST(LinuxStatistics, LinksThatAppearOrGoLater)
{
    NetFixture net;
    LinuxDialUpStatistics stats(configFor(net.classNet()));
    ASSERT_TRUE(stats.startStatistics(true, true));
    // No link has this ifindex yet; that is no error, and the count stays 0.
    stats.setSlotConnection(1, 8);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0);

    // The link shows up after the start: the refresh lists the folder again.
    net.add(ppp("wwan0", 8, 4'000'000'000, 9'000'000'000));
    // The first sight of the link makes 4,000,000,000 the base. The next reading lies beyond 2^32,
    // and the difference must still be 300,000,000.
    stats.refreshStatistics();
    net.setCounters(QStringLiteral("wwan0"), 4'300'000'000, 9'000'000'100);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 300'000'000);
    EXPECT_EQ(stats.recvCount(0), 100);

    // Gone: the counts keep what was seen.
    net.remove(QStringLiteral("wwan0"));
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 300'000'000);
    EXPECT_EQ(stats.recvCount(0), 100);
}

} // namespace
} // namespace tevrin
