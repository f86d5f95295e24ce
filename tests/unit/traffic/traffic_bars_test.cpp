// The window summed into bars for the traffic picture, and the keep-alive's
// fetch marks on its seconds.
#include "core/watch/traffic_window.h"
#include "unit/traffic/fake_traffic_view.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

std::int64_t floorDiv(std::int64_t n, std::int64_t d)
{
    return n >= 0 ? n / d : -((-n - 1) / d) - 1;
}

// How many bars of `per` seconds, on the grid of multiples of `per`, the
// window's seconds [first, last] take.
std::int64_t barsOnGrid(std::int64_t first, std::int64_t last, std::int64_t per)
{
    return floorDiv(last, per) - floorDiv(first, per) + 1;
}

struct Window {
    FakeTrafficView view;
    TrafficWindow window{view, CLocaleFormats(), heapMemory};

    explicit Window(std::int32_t length)
    {
        view.interval = std::to_string(length);
        window.InitTrafficWindow();
    }
    // Pushes n samples, each its own second's number plus one, so that every
    // second is told apart.
    void push(std::int64_t n)
    {
        for (std::int64_t i = 0; i < n; ++i)
            window.PushSample(window.secondsPushed() % 997 + 1);
    }
};

// Checks the bars against the samples themselves: each bar is the sum of
// exactly the seconds it covers, on the grid, in no more bars than asked,
// with the fewest seconds per bar that fit.
void expectBarsOf(const TrafficWindow& window, std::int32_t maxBars)
{
    SCOPED_TRACE("maxBars " + std::to_string(maxBars));
    const std::vector<std::int32_t> samples = window.TevrinData();
    const auto length = static_cast<std::int64_t>(samples.size());
    const std::int64_t first = window.secondsPushed() - length;
    const std::int64_t last = window.secondsPushed() - 1;
    const TrafficBars bars = window.bars(maxBars);

    ASSERT_GE(bars.secondsPerBar, 1);
    ASSERT_FALSE(bars.bytes.empty());
    EXPECT_LE(bars.bytes.size(), static_cast<std::size_t>(maxBars));
    const std::int64_t per = bars.secondsPerBar;
    EXPECT_LE(bars.firstSecond, first);
    EXPECT_GT(bars.firstSecond + per, first) << "the first bar holds the oldest second";
    EXPECT_GE(bars.firstSecond + static_cast<std::int64_t>(bars.bytes.size()) * per, last + 1);
    EXPECT_LE(bars.firstSecond + static_cast<std::int64_t>(bars.bytes.size() - 1) * per, last)
        << "the last bar holds the newest second";
    if (maxBars > 1) {
        EXPECT_EQ(floorDiv(bars.firstSecond, per) * per, bars.firstSecond) << "on the grid";
        for (std::int64_t fewer = 1; fewer < per && fewer < 5000; ++fewer)
            ASSERT_GT(barsOnGrid(first, last, fewer), maxBars) << fewer << " seconds would fit";
    }

    std::vector<std::int64_t> expected(bars.bytes.size(), 0);
    for (std::int64_t place = 0; place < length; ++place)
        expected[static_cast<std::size_t>((first + place - bars.firstSecond) / per)] +=
            samples[static_cast<std::size_t>(place)];
    EXPECT_EQ(bars.bytes, expected);
    EXPECT_EQ(std::accumulate(bars.bytes.begin(), bars.bytes.end(), std::int64_t{0}),
              std::accumulate(samples.begin(), samples.end(), std::int64_t{0}))
        << "no traffic lost";
}

TEST(TrafficBars, EachBarSumsItsSecondsAtEveryWidth)
{
    struct Row {
        const char* what;
        std::int32_t length;
        std::int64_t pushes;
    };
    const Row rows[] = {
        {"empty", 300, 0},
        {"one second", 300, 1},
        {"partly filled", 300, 77},
        {"just full", 300, 300},
        {"after wrap", 300, 1234},
        {"one place", 1, 5},
        {"prime length, after wrap", 97, 1000},
        {"a day, partly filled", 86'400, 4'321},
        {"a day, after wrap", 86'400, 100'003},
    };
    const std::int32_t widths[] = {1, 2, 3, 7, 13, 97, 101, 299, 300, 301, 640, 1000, 100'000};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Window w(row.length);
        w.push(row.pushes);
        ASSERT_EQ(w.window.secondsPushed(), row.pushes);
        for (const std::int32_t width : widths)
            expectBarsOf(w.window, width);
    }
}

// A window that fits is one bar per second, the newest last, each holding
// its own second's sample.
TEST(TrafficBars, AWindowThatFitsIsOneBarPerSecond)
{
    Window w(5);
    for (const std::int64_t sample : {10, 20, 30, 40, 50, 60, 70})
        w.window.PushSample(sample);
    const TrafficBars bars = w.window.bars(640);
    EXPECT_EQ(bars.secondsPerBar, 1);
    EXPECT_EQ(bars.firstSecond, 2);
    EXPECT_EQ(bars.bytes, (std::vector<std::int64_t>{30, 40, 50, 60, 70}));
}

// A bar keeps its seconds while the window slides: the grid is counted from
// the window's emptying, not from its oldest place.
TEST(TrafficBars, ABarKeepsItsSecondsAsTheWindowSlides)
{
    Window w(10);
    w.push(12); // seconds 2..11 in the window
    TrafficBars bars = w.window.bars(4);
    EXPECT_EQ(bars.secondsPerBar, 3);
    EXPECT_EQ(bars.firstSecond, 0);
    const std::int64_t barOfSeconds6to8 = bars.bytes[2];
    w.push(1); // seconds 3..12
    bars = w.window.bars(4);
    ASSERT_EQ(bars.secondsPerBar, 3);
    EXPECT_EQ(bars.firstSecond, 3);
    EXPECT_EQ(bars.bytes[1], barOfSeconds6to8);
}

// After a resize the bars still hold every sample the window kept.
TEST(TrafficBars, AResizedWindowLosesNothingItKept)
{
    struct Row {
        const char* what;
        std::int32_t from;
        std::int64_t pushes;
        const char* to;
    };
    const Row rows[] = {
        {"grown, partly filled", 100, 40, "250"},
        {"grown after wrap", 100, 333, "250"},
        {"shrunk after wrap", 250, 777, "60"},
        {"shrunk, partly filled", 250, 30, "60"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Window w(row.from);
        w.push(row.pushes);
        w.window.EditIntervalChange(row.to);
        for (const std::int32_t width : {1, 7, 64, 1000})
            expectBarsOf(w.window, width);
    }
}

// Fetch marks: at the second just pushed, oldest first; they leave with
// their seconds, all of them when the window is emptied, and a resize
// keeps them on their samples' places.
TEST(TrafficMarks, StayOnTheirSecondsUntilTheyLeaveTheWindow)
{
    Window w(10);
    w.window.markFetch();
    EXPECT_TRUE(w.window.fetchMarks().empty()) << "no second pushed yet";
    w.push(3);
    w.window.markFetch(); // second 2
    w.window.markFetch();
    w.push(4);
    w.window.markFetch(); // second 6
    EXPECT_EQ(w.window.fetchMarks(), (std::vector<std::int64_t>{2, 6}));

    w.push(6); // seconds 3..12
    EXPECT_EQ(w.window.fetchMarks(), (std::vector<std::int64_t>{6}));

    w.window.EditIntervalChange("15"); // five places added at the newest end
    EXPECT_EQ(w.window.fetchMarks(), (std::vector<std::int64_t>{1}));
    const TrafficBars bars = w.window.bars(100);
    EXPECT_EQ(bars.bytes[static_cast<std::size_t>(1 - bars.firstSecond)], 7)
        << "the mark still sits on its fetch's sample";
    w.window.EditIntervalChange("4"); // the newest eleven places cut
    EXPECT_EQ(w.window.fetchMarks(), (std::vector<std::int64_t>{12}));
    w.window.EditIntervalChange("2");
    EXPECT_TRUE(w.window.fetchMarks().empty()) << "its place was cut";

    w.push(2);
    w.window.markFetch();
    w.window.ClearSamples();
    EXPECT_TRUE(w.window.fetchMarks().empty());
    EXPECT_EQ(w.window.secondsPushed(), 0);
}

// Each change of what the picture draws is told to the view; a change that
// changes nothing is not.
TEST(TrafficMarks, TheViewHearsOfEachChangeThePictureDraws)
{
    struct CountingView : FakeTrafficView {
        int changes = 0;
        void historyChanged() override { ++changes; }
    };
    CountingView view;
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    window.InitTrafficWindow();
    struct Step {
        const char* what;
        void (*run)(TrafficWindow&);
        int changes;
    };
    const Step steps[] = {
        {"push", [](TrafficWindow& t) { t.PushSample(5); }, 1},
        {"mark", [](TrafficWindow& t) { t.markFetch(); }, 1},
        {"the same mark again", [](TrafficWindow& t) { t.markFetch(); }, 0},
        {"threshold", [](TrafficWindow& t) { t.EditByteCheckChange("81"); }, 1},
        {"the same threshold", [](TrafficWindow& t) { t.EditByteCheckChange("81"); }, 0},
        {"length", [](TrafficWindow& t) { t.EditIntervalChange("30"); }, 1},
        {"the same length", [](TrafficWindow& t) { t.EditIntervalChange("30"); }, 0},
        {"emptied", [](TrafficWindow& t) { t.ClearSamples(); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view.changes = 0;
        step.run(window);
        EXPECT_EQ(view.changes, step.changes);
    }
}

} // namespace
} // namespace tevrin::test
