// The statistics role on RAS, over the fake rasapi32.dll: 32-bit counters
// counted across their wrap.

#include "platform/windows/ras_dialup_connection.h"
#include "platform/windows/ras_dialup_statistics.h"
#include "unit/ras/fake_ras_line.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace tevrin {
namespace {

using test::FakeRasLine;

class RasStatisticsTest : public testing::Test {
protected:
    RasStatisticsTest()
    {
        line.add({.handle = 5});
        conn.refreshConnections();
    }
    // Takes the first reading, so whatever the counters hold at this moment becomes the starting
    // point and counts as 0. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void start()
    {
        ASSERT_TRUE(stats.startStatistics(true, true));
        stats.setSlotConnection(1, 5);
        stats.refreshStatistics();
    }

    FakeRasLine line;
    std::shared_ptr<RasApi> ras = std::make_shared<RasApi>();
    RasDialUpConnection conn{ras};
    RasDialUpStatistics stats{ras};
};

TEST_F(RasStatisticsTest, CountsAcrossThe4GiBWrap)
{
    line.setCounters(5, 0xFFFFF000u, 0xFFFFFF00u);
    start();
    EXPECT_EQ(stats.xmitCount(0), 0);
    // Both counters have passed 2^32. Modulo 2^32, 0x1000 - 0xFFFFF000 is 0x2000 and 0x100 -
    // 0xFFFFFF00 is 0x200.
    line.setCounters(5, 0x00001000u, 0x00000100u);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0x2000);
    EXPECT_EQ(stats.recvCount(0), 0x200);
}

TEST_F(RasStatisticsTest, ASessionPastFourGibibytesCountsThemAll)
{
    // 200 MiB a reading, 25 readings: the counters go round once.
    constexpr std::uint64_t step = 200ull << 20;
    start();
    std::uint64_t total = 0;
    for (int i = 0; i < 25; ++i) {
        total += step;
        // The cast drops the high bits, just as a 32-bit counter does.
        line.setCounters(5, static_cast<std::uint32_t>(total),
                         static_cast<std::uint32_t>(total / 2));
        stats.refreshStatistics();
    }
    ASSERT_GT(total, 1ull << 32);
    EXPECT_EQ(stats.xmitCount(0), static_cast<std::int64_t>(total));
    EXPECT_EQ(stats.recvCount(0), static_cast<std::int64_t>(total / 2));
}

TEST_F(RasStatisticsTest, ResetClearsWindowsOwnStatisticsOfTheWatchedConnection)
{
    line.setCounters(5, 1000, 2000);
    start();
    line.setCounters(5, 1500, 2600);
    stats.refreshStatistics();
    ASSERT_EQ(stats.xmitCount(0), 500);
    stats.resetStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0);
    EXPECT_EQ(line.count("RasClearConnectionStatistics"), 1);
    EXPECT_EQ(line.state().connections[0].tx, 0u);
    // The starting point must be 0 again after the reset. Measured from the old 1500, a counter of
    // 1 would look like a wrap and add almost 4 GiB.
    line.setCounters(5, 1, 2);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 1);
    EXPECT_EQ(stats.recvCount(0), 2);
}

TEST_F(RasStatisticsTest, AFailedReadingCountsNothing)
{
    line.setCounters(5, 100, 100);
    start();
    line.change([](test::FakeRasState& s) {
        // The counter moves on while the reading fails. The failed reading must leave the starting
        // point at 100, so that the next one counts 900 - 100 = 800.
        s.connections[0].statsError = 8;
        s.connections[0].tx = 900;
    });
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0);
    line.change([](test::FakeRasState& s) { s.connections[0].statsError = 0; });
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 800) << "the next reading carries on";
}

TEST_F(RasStatisticsTest, TheStructureIsWindowsSize)
{
    start();
    line.setCounters(5, 7, 9);
    stats.refreshStatistics();
    // The fake answers only a RAS_STATS of 60 bytes.
    EXPECT_EQ(stats.xmitCount(0), 7);
    EXPECT_EQ(stats.recvCount(0), 9);
}

} // namespace
} // namespace tevrin
