// The traffic picture's texts and axis.
#include "core/watch/traffic_history.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

TEST(SpentLine, CountsFetchesAndKbWithOneDecimal)
{
    struct Row {
        // Fetches first, then bytes. A Kb is 1024 bytes, so 4300 / 1024 = 4.199 is written 4.2.
        KeepAliveSpending spent;
        const char* separator;
        const char* when;
        const char* line;
    };
    // Only a count of one drops the plural. 1023 * 1024 + 1000 bytes is 1023.98 Kb, so rounding
    // must carry into the whole part and give 1024.0, with no change to a larger unit. The last
    // row needs more than 32 bits: 9'000'000'000'000 / 1024 is exactly 8789062500.
    const Row rows[] = {
        {{3, 4300}, ".", "this session", "Keep-alive: 3 fetches, 4.2 Kb this session"},
        {{1, 0}, ".", "today", "Keep-alive: 1 fetch, 0.0 Kb today"},
        {{0, 0}, ".", "today", "Keep-alive: 0 fetches, 0.0 Kb today"},
        {{2, 1075}, ",", "today", "Keep-alive: 2 fetches, 1,0 Kb today"}, // 1.0498
        {{2, 1076}, ",", "today", "Keep-alive: 2 fetches, 1,1 Kb today"}, // 1.0508: halves up
        {{2, 1023 * 1024 + 1000}, ".", "today", "Keep-alive: 2 fetches, 1024.0 Kb today"},
        {{5, 9'000'000'000'000}, "", "today", "Keep-alive: 5 fetches, 8789062500.0 Kb today"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(spentLine(row.spent, row.separator, row.when), row.line);
    }
}

TEST(RateAxis, RoundStepsFromZeroToTheFirstStepAtOrAboveTheLargest)
{
    struct Row {
        double largest;
        double top;
        double step;
        std::vector<std::string> labels;
    };
    // A largest value of zero or below still gets an axis from 0 to 1. A value lying on a step is
    // itself the top, as with 0.004, while 0.0041 needs one step more and ends at 0.005. Likewise
    // 1.01 passes the 1 of a 0.5 step and ends at 1.5.
    const Row rows[] = {
        {0, 1, 0.2, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {-3, 1, 0.2, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {1, 1, 0.2, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {1.01, 1.5, 0.5, {"0", "0,5", "1", "1,5"}},
        {4.2, 5, 1, {"0", "1", "2", "3", "4", "5"}},
        {7, 8, 2, {"0", "2", "4", "6", "8"}},
        {123, 150, 50, {"0", "50", "100", "150"}},
        {0.004, 0.004, 0.001, {"0", "0,001", "0,002", "0,003", "0,004"}},
        {0.0041, 0.005, 0.001, {"0", "0,001", "0,002", "0,003", "0,004", "0,005"}},
        {25000, 25000, 5000, {"0", "5000", "10000", "15000", "20000", "25000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.largest);
        const RateAxis axis = rateAxis(row.largest, ",");
        // Steps such as 0.2 have no exact binary form, so top and step are compared with a
        // tolerance of a few units in the last place; the labels must match exactly.
        EXPECT_DOUBLE_EQ(axis.top, row.top);
        EXPECT_DOUBLE_EQ(axis.step, row.step);
        EXPECT_EQ(axis.labels, row.labels);
    }
}

// A history that answers what it is given.
class GivenHistory final : public TrafficHistory {
public:
    // The fields are public so that a test can set them before handing the history on; the
    // overrides below just return them.
    std::int32_t interval = 4;
    std::int64_t expected = 4 * 1024;
    KeepAliveSpending session{3, 4300};
    KeepAliveSpending today{5, 8000};
    // Empty means that no session is running, which differs from a session of 0 seconds.
    std::optional<std::int64_t> clock = 65;

    std::int32_t intervalSeconds() const override { return interval; }
    std::int64_t expectedBytes() const override { return expected; }
    std::int64_t secondsPushed() const override { return 0; }
    TrafficBars bars(std::int32_t) const override { return {}; }
    std::vector<std::int64_t> fetchMarks() const override { return {}; }
    KeepAliveSpending spentThisSession() const override { return session; }
    KeepAliveSpending spentToday() const override { return today; }
    std::optional<std::int64_t> sessionSeconds() const override { return clock; }
    bool keepAliveOn() const override { return true; }
};

TEST(TrafficTextLines, TheClockTheSpendingAndTheScale)
{
    // The lines come in a fixed order: clock, session spending, today's spending, then the scale.
    // 3725 seconds is 1 h, 2 min and 5 s; 360000 shows that hours run past 99 instead of wrapping.
    // The scale appears for 6 seconds a bar, but not for 1 or 0.
    const struct {
        const char* name;
        std::optional<std::int64_t> clock;
        std::int32_t secondsPerBar;
        std::vector<std::string> lines;
    } cases[] = {
        {"a session, one second a bar",
         3725,
         1,
         {"Session 01:02:05", "Keep-alive: 3 fetches, 4.2 Kb this session",
          "Keep-alive: 5 fetches, 7.8 Kb today"}},
        {"no session",
         std::nullopt,
         1,
         {"No session", "Keep-alive: 3 fetches, 4.2 Kb this session",
          "Keep-alive: 5 fetches, 7.8 Kb today"}},
        {"buckets say their length",
         0,
         6,
         {"Session 00:00:00", "Keep-alive: 3 fetches, 4.2 Kb this session",
          "Keep-alive: 5 fetches, 7.8 Kb today", "6 s per bar"}},
        {"no bars drawn",
         360000,
         0,
         {"Session 100:00:00", "Keep-alive: 3 fetches, 4.2 Kb this session",
          "Keep-alive: 5 fetches, 7.8 Kb today"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new history for each row keeps the default spending, where 8000 / 1024 = 7.81 gives
        // the 7.8 Kb of today.
        GivenHistory history;
        history.clock = c.clock;
        const std::vector<std::string> lines = trafficTextLines(history, ".", c.secondsPerBar);
        EXPECT_EQ(lines, c.lines);
        // The bound must hold for the fullest row as well, the one with four lines.
        EXPECT_LE(lines.size(), MostTrafficTextLines);
    }
}

TEST(TrafficRates, InKbPerSecond)
{
    GivenHistory history;
    history.interval = 8;
    // 8 * 1536 bytes over 8 seconds is 1536 bytes a second, or 1.5 Kb.
    history.expected = 8 * 1536;
    EXPECT_DOUBLE_EQ(expectedKbPerSecond(history), 1.5);
    // A window of no length counts as one second.
    history.interval = 0;
    // The same 12288 bytes, now divided by 1 second, make 12 Kb.
    EXPECT_DOUBLE_EQ(expectedKbPerSecond(history), 12.0);
    EXPECT_DOUBLE_EQ(barKbPerSecond(4096, 1), 4.0);
    EXPECT_DOUBLE_EQ(barKbPerSecond(4096, 4), 1.0);
    // A bar of zero seconds is also taken as one second, so 2048 bytes give 2 Kb a second and
    // nothing is divided by zero.
    EXPECT_DOUBLE_EQ(barKbPerSecond(2048, 0), 2.0);
}

} // namespace
} // namespace tevrin::test
