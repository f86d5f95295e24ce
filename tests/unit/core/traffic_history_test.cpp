// The traffic picture's texts and axis.
#include "core/watch/traffic_history.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

TEST(SpentLine, CountsFetchesAndKbWithOneDecimal)
{
    struct Row {
        KeepAliveSpending spent;
        const char* separator;
        const char* when;
        const char* line;
    };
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
        EXPECT_DOUBLE_EQ(axis.top, row.top);
        EXPECT_DOUBLE_EQ(axis.step, row.step);
        EXPECT_EQ(axis.labels, row.labels);
    }
}

} // namespace
} // namespace tevrin::test
