// The once-a-second status tick over the fake dial-up layer and a driven clock.
#include "core/base/errors.h"
#include "core/watch/keep_alive_trigger.h"
#include "core/watch/log_view.h"
#include "core/watch/status_tick.h"
#include "core/watch/traffic_window.h"
#include "support/fake_dialup.h"
#include "unit/traffic/fake_traffic_view.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using Lines = std::vector<std::string>;

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps only the current data figure, so a test can put a marker text there and see whether a tick
// wrote over it.
class RecordingView : public TrafficView {
public:
    std::string byteCheck = "80";
    std::string interval = "300";
    std::string currentData;

    std::string editByteCheckText() const override { return byteCheck; }
    std::string editIntervalText() const override { return interval; }
    void setGroupBoxCaption(const std::string&) override {}
    void setLabelExpectData(const std::string&) override {}
    void setLabelExpectBandwidth(const std::string&) override {}
    void setLabelCurrentData(const std::string& text) override { currentData = text; }
    void setLabelCurrentBandwidth(const std::string&) override {}
};

// The main window, its log and the keep-alive, as the tick sees them.
class Host : public StatusTickHost, public LogView, public KeepAliveTrigger {
public:
    Lines log; // oldest first
    std::string title = "Tevrin";
    bool hangUp = false;
    bool keepAlive = false;
    std::string hangUpText = "298";
    int fetches = 0;
    bool fetchThrows = false;
    bool timerOn = false;

    void logLine(const std::string& line) override { log.push_back(line); }
    // A fixed time lets the stamped log lines be compared as whole strings.
    std::string timestamp() const override { return "18/12/2026 10:00:00"; }
    void setSessionClock(std::int64_t elapsed) override
    {
        title = StatusTick::sessionTitle(elapsed);
    }
    bool hangUpChecked() const override { return hangUp; }
    bool switchedOn() const override { return keepAlive; }
    std::string editHangUpText() const override { return hangUpText; }
    void startFetchFromTick() override
    {
        // Counted before the throw, so that a fetch that fails still shows as one that was tried.
        ++fetches;
        if (fetchThrows)
            throw std::runtime_error("143: Busy performing current action.");
    }
    void startStatusTimer() override { timerOn = true; }
};

class StatusTickTest : public ::testing::Test {
protected:
    // The host and the dial-up fake each fill several of the tick's parameters. The clock reads
    // the member now at the moment it is called, so moving now is enough to move time. Clearing
    // the log after the start drops the version line, and the tests begin with an empty log.
    StatusTickTest()
        : traffic(view, CLocaleFormats(), test::heapMemory),
          tick(host, host, dial, dial, traffic, host, [this] { return now; })
    {
        traffic.InitTrafficWindow();
        tick.StartStatusTick();
        host.log.clear();
    }

    // Advances the clock by ms and runs one tick.
    void tickAfter(std::int64_t ms)
    {
        // The clock moves first, so the tick already sees the new time. With a new link the first
        // such tick only sets the start of the session, and elapsed time counts from there.
        now += ms;
        tick.TimerStatusTimer();
    }

    // Counts the recorded calls whose text begins with "hangUp(", whatever their arguments; rfind
    // with position 0 can match only at the very start.
    int hangUps() const
    {
        int n = 0;
        for (const auto& call : dial.calls())
            n += call.rfind("hangUp(", 0) == 0;
        return n;
    }

    // traffic and tick are built on the view, host and dial above them, and members are
    // constructed in this order whatever the initialiser list says.
    RecordingView view;
    Host host;
    FakeDialUp dial;
    TrafficWindow traffic;
    std::int64_t now = 5'000'000'000LL; // far past any 32-bit wrap
    StatusTick tick;
};

TEST_F(StatusTickTest, StartUpLogsTheVersionAndSwitchesTheTimerOn)
{
    // The fixture has already started its own tick and cleared that log, so the start is watched
    // on a separate host and dial-up fake.
    Host h;
    FakeDialUp d;
    StatusTick t(h, h, d, d, traffic, h, [] { return 0; });
    t.StartStatusTick();
    EXPECT_EQ(h.log, Lines{"pppd 2.4.9 (Linux 6.1.0)"});
    EXPECT_TRUE(h.timerOn);
}

TEST_F(StatusTickTest, StartUpFallsBackToTheSecondSourceThenReportsTheReason)
{
    struct Row {
        std::deque<FakeDialUp::StartResult> starts;
        bool timer;
        Lines log;
    };
    // A failed first start leads to a second one, and only the second one's reason can reach the
    // log: "first" appears in no expected list. When the second reason is empty, a general message
    // takes its place.
    const std::vector<Row> rows = {
        {{{false, "first"}, {true, ""}}, true, {"v"}},
        {{{false, "first"}, {false, "sysfs is not readable"}},
         false,
         {"v", "sysfs is not readable"}},
        {{{false, ""}, {false, ""}}, false, {"v", "No Performance Statistics Available."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - &rows[0]));
        Host h;
        FakeDialUp d;
        d.setDUNInfo("v");
        d.setDUNVersion(std::string());
        d.scriptStarts(row.starts);
        StatusTick t(h, h, d, d, traffic, h, [] { return 0; });
        t.StartStatusTick();
        // Only the first letter of the version line is compared, enough to show that it came
        // before the reason of the failed start.
        h.log[0] = h.log[0].substr(0, 1);
        EXPECT_EQ(h.timerOn, row.timer);
        EXPECT_EQ(h.log, row.log);
        EXPECT_TRUE(d.usePDH()) << "the second start uses the other source";
    }
}

TEST_F(StatusTickTest, NotInstalledLogsThatAloneAndNeverStartsTheTimer)
{
    Host h;
    FakeDialUp d;
    d.setInstalled(false);
    StatusTick t(h, h, d, d, traffic, h, [] { return 0; });
    t.StartStatusTick();
    // Comparing the whole log also shows that the version line is left out here.
    EXPECT_EQ(h.log, Lines{"RAS is not installed."});
    EXPECT_FALSE(h.timerOn);
}

TEST_F(StatusTickTest, NoConnectionLogsNothing)
{
    // Having no link from the start is not a change of state, so the 601 line that follows a lost
    // link does not appear here.
    for (int i = 0; i < 3; ++i)
        tickAfter(1000);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.title, std::string("Tevrin"));
}

TEST_F(StatusTickTest, ALinkAlreadyUpTakesTheBaselineAndTheTitleChangesAtTheNextTick)
{
    host.keepAlive = true;
    // The counters start above zero to show that bytes from before the first tick are not counted.
    // The next reading adds 100 and 200, which gives a sample of 300, and 300 / 1024 is shown as
    // 0.29.
    dial.addConnection({.handle = 3, .tx = 1000, .rx = 5000});
    tickAfter(1000);
    EXPECT_EQ(host.log, Lines{"8192 Connected/Online"});
    EXPECT_TRUE(tick.sessionActive());
    EXPECT_EQ(host.title, std::string("Tevrin")) << "the baseline tick leaves the title";
    EXPECT_EQ(host.fetches, 0) << "nor does it feed the window or fetch";

    dial.addTraffic(3, 100, 200);
    tickAfter(1000);
    EXPECT_EQ(host.title, std::string("Tevrin - 00:00:01"));
    EXPECT_EQ(traffic.TevrinData().back(), 300) << "the second's bytes, both ways";
    EXPECT_EQ(host.fetches, 1);
    EXPECT_EQ(view.currentData, std::string("Current data 0.29 Kb"));
}

TEST_F(StatusTickTest, TheSessionClockCountsWholeSecondsAndHoursDoNotWrap)
{
    struct Row {
        std::int64_t elapsed;
        const char* title;
    };
    // The hours are padded to two digits but may grow wider: 86'400 seconds are 24 hours and not a
    // new day, and 360'000 are 100.
    const Row rows[] = {{0, "Tevrin - 00:00:00"},        {59, "Tevrin - 00:00:59"},
                        {3661, "Tevrin - 01:01:01"},     {86'400, "Tevrin - 24:00:00"},
                        {360'000, "Tevrin - 100:00:00"}, {3'600'000, "Tevrin - 1000:00:00"},
                        {36'609, "Tevrin - 10:10:09"}};
    for (const Row& row : rows)
        EXPECT_EQ(StatusTick::sessionTitle(row.elapsed), std::string(row.title));

    dial.addConnection({.handle = 3});
    tickAfter(1000);
    // 3'661'999 ms after the baseline are 3661 whole seconds, one hour, one minute and one second;
    // rounding up would show 01:01:02.
    tickAfter(3'661'999);
    EXPECT_EQ(host.title, std::string("Tevrin - 01:01:01")) << "the fraction is dropped";
}

TEST_F(StatusTickTest, HangUpAtTheExactSecondAfterALateTickButNeverWhenLowered)
{
    struct Row {
        const char* what;
        std::vector<std::int64_t> ticks; // elapsed seconds of the measuring ticks
        std::vector<std::pair<std::size_t, const char*>> minutesAt; // tick index -> text
        int hangUps;
        const char* title;
    };
    // The hang-up comes when the limit lies after the previous tick and not after the present one.
    // With a limit of 60 seconds, a step from 59 to 62 passes it and hangs up at 62. Lowering the
    // limit from 300 to 60 seconds when 100 have already gone by passes nothing, so the link stays
    // up. A limit of zero or less is never passed.
    const std::vector<Row> rows = {
        {"exact second", {58, 59, 60, 61}, {{0, "1"}}, 1, "Tevrin - 00:01:00"},
        {"late tick steps over it", {58, 59, 62, 63}, {{0, "1"}}, 1, "Tevrin - 00:01:02"},
        {"lowered below the elapsed time", {100, 101, 102}, {{0, "5"}, {1, "1"}}, 0, nullptr},
        {"zero minutes", {0, 1, 2}, {{0, "0"}}, 0, nullptr},
        {"negative minutes", {1, 2}, {{0, "-3"}}, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeDialUp d;
        Host h;
        h.hangUp = true;
        std::int64_t clock = 0;
        StatusTick t(h, h, d, d, traffic, h, [&] { return clock; });
        t.StartStatusTick();
        // The link stays up after the hang-up, so the ticks that follow would show a second
        // hang-up if the tick asked for one.
        d.setHangUpEffect(FakeDialUp::HangUpEffect::Nothing);
        d.addConnection({.handle = 9});
        t.TimerStatusTimer(); // baseline at 0
        int hangUps = 0;
        for (std::size_t i = 0; i < row.ticks.size(); ++i) {
            for (const auto& [at, text] : row.minutesAt) {
                if (at == i)
                    h.hangUpText = std::string(text);
            }
            clock = row.ticks[i] * 1000;
            // Only calls recorded from here on belong to this tick, which ties the hang-up to the
            // title of its own second.
            const auto before = d.calls().size();
            t.TimerStatusTimer();
            for (auto c = before; c < d.calls().size(); ++c) {
                if (d.calls()[c] != "hangUp(9,3000,true)")
                    continue;
                ++hangUps;
                // Rows that expect no hang-up have no title to compare.
                if (row.title) {
                    EXPECT_EQ(h.title, std::string(row.title));
                }
            }
        }
        EXPECT_EQ(hangUps, row.hangUps);
    }
}

TEST_F(StatusTickTest, TheHangUpTickNeitherFeedsTheWindowNorFetches)
{
    host.hangUp = true;
    host.keepAlive = true;
    host.hangUpText = "1";
    dial.setHangUpEffect(FakeDialUp::HangUpEffect::Nothing);
    dial.addConnection({.handle = 4});
    // The baseline tick and the one at 59 seconds run before the fetch count is noted, so the tick
    // under test is exactly the one that reaches the 60 second limit.
    tickAfter(1000);
    tickAfter(59'000);
    const int fetches = host.fetches;
    dial.addTraffic(4, 77, 0);
    view.currentData = "unchanged";
    tickAfter(1000);
    EXPECT_EQ(hangUps(), 1);
    EXPECT_EQ(host.fetches, fetches);
    EXPECT_EQ(view.currentData, std::string("unchanged"));
    // The 77 bytes arrived just before the hang-up tick; finding them as the newest sample would
    // mean that the window had been fed.
    EXPECT_NE(traffic.TevrinData().back(), 77);
}

TEST_F(StatusTickTest, AHangUpThatCouldNotEndTheLineSaysWhyInTheLog)
{
    struct Row {
        const char* failure;
        Lines lines; // after the state line
    };
    // An empty failure text stands for a hang-up with nothing to report and must add no line.
    // Otherwise the line is the timestamp, " - Hang-up: " and the reason unchanged.
    const Row rows[] = {
        {"", {}},
        {"no process shown to own ppp0 (no pid file in /run names it)",
         {"18/12/2026 10:00:00 - Hang-up: no process shown to own ppp0 (no pid file in /run "
          "names it)"}},
        {"wwan0 not hung up: no NetworkManager connection owns it, and a mobile broadband link "
         "has no pppd to end",
         {"18/12/2026 10:00:00 - Hang-up: wwan0 not hung up: no NetworkManager connection owns "
          "it, and a mobile broadband link has no pppd to end"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure);
        FakeDialUp d;
        Host h;
        h.hangUp = true;
        h.hangUpText = "1";
        std::int64_t clock = 0;
        StatusTick t(h, h, d, d, traffic, h, [&] { return clock; });
        t.StartStatusTick();
        d.setHangUpEffect(FakeDialUp::HangUpEffect::Nothing);
        d.setHangUpFailure(row.failure);
        d.addConnection({.handle = 9});
        // Drops the version line, so that the log holds just the state line and what the hang-up
        // adds.
        h.log.clear();
        t.TimerStatusTimer();
        clock = 60'000;
        t.TimerStatusTimer();
        ASSERT_EQ(d.calls().back(), "hangUp(9,3000,true)");
        EXPECT_EQ(h.log, concat({"8192 Connected/Online"}, row.lines));
        // One second past the limit the link is still up, and neither the state line nor the
        // reason may be written again.
        clock = 61'000;
        t.TimerStatusTimer();
        EXPECT_EQ(h.log.size(), 1 + row.lines.size()) << "the line belongs to the hang-up alone";
    }
}

TEST_F(StatusTickTest, AutoDisconnectRunsWithTheKeepAliveSwitchOff)
{
    // keepAlive keeps its default of false. The title and the hang-up must work without it, while
    // the samples and the figures stand still.
    host.hangUp = true;
    host.hangUpText = "1";
    dial.addConnection({.handle = 4});
    tickAfter(1000);
    view.currentData = "unchanged";
    dial.addTraffic(4, 5000, 5000);
    tickAfter(30'000);
    EXPECT_EQ(host.title, std::string("Tevrin - 00:00:30"));
    EXPECT_EQ(view.currentData, std::string("unchanged")) << "the switch off leaves the figures";
    EXPECT_EQ(traffic.TevrinData().back(), 0);
    // The second 30 seconds bring the session to 60, the limit of one minute.
    tickAfter(30'000);
    EXPECT_EQ(hangUps(), 1);
    // The fake's hang-up takes the link away: the next tick sees it gone.
    tickAfter(1000);
    EXPECT_EQ(host.log.back(), "601 " + dial.stateText());
    EXPECT_FALSE(tick.sessionActive());
}

TEST_F(StatusTickTest, ADroppedLinkLogsDisconnectedThenGoneAndEmptiesTheWindow)
{
    host.keepAlive = true;
    dial.addConnection({.handle = 2});
    tickAfter(1000);
    dial.addTraffic(2, 4000, 4000);
    tickAfter(1000);
    ASSERT_EQ(traffic.TevrinData().back(), 8000);

    // The connection is still listed but reports itself as disconnected. That alone ends the
    // session and empties the window; its removal further down is a second change with its own log
    // line.
    dial.setState(2, StateDisconnected);
    tickAfter(1000);
    EXPECT_EQ(host.log.back(), std::string("8193 Disconnected/Offline"));
    EXPECT_FALSE(tick.sessionActive());
    EXPECT_EQ(traffic.TevrinData().back(), 0) << "the window is emptied";

    dial.removeConnection(2);
    tickAfter(1000);
    // The three lines are connected, disconnected and gone.
    EXPECT_EQ(host.log.size(), 3);
    EXPECT_TRUE(host.log.back().starts_with("601 "));
    tickAfter(1000);
    EXPECT_EQ(host.log.size(), 3) << "an unchanged state is logged once";
}

TEST_F(StatusTickTest, ErrorsEndTheTickAndTheNextOneRunsNormally)
{
    host.keepAlive = true;
    host.hangUp = true;
    dial.addConnection({.handle = 2});
    tickAfter(1000);

    struct Row {
        const char* minutes;
        const char* message;
    };
    // The minutes are turned into seconds in 32 bits: 35791395 * 60 is 2'147'483'700, just above
    // the largest value of 2'147'483'647, while one minute less would still fit.
    const Row rows[] = {{"abc", "'abc' is not a valid integer value"},
                        {"", "'' is not a valid integer value"},
                        {"35791395", "Integer overflow"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - &rows[0]));
        host.hangUpText = std::string(row.minutes);
        const int fetches = host.fetches;
        // The exception must leave the tick and carry the exact message, so it is caught here by
        // hand.
        try {
            tickAfter(1000);
            ADD_FAILURE() << "no exception for " << row.minutes;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_EQ(host.fetches, fetches) << "the keep-alive step did not run";
    }

    // 298 minutes are 17'880 seconds, far beyond the few that have passed, so this tick goes on to
    // the keep-alive step instead of hanging up.
    host.hangUpText = "298";
    const int fetches = host.fetches;
    tickAfter(1000);
    EXPECT_EQ(host.fetches, fetches + 1);
}

TEST_F(StatusTickTest, AnOutOfRangeSecondSkipsTheFetchAndTheNextTickMeasuresNormally)
{
    host.keepAlive = true;
    dial.addConnection({.handle = 2});
    tickAfter(1000);
    // Three thousand million bytes in one second do not fit a signed 32-bit sample. The counters'
    // base must move on despite the exception: the next tick has to measure 10 bytes and not
    // 3'000'000'010.
    dial.addTraffic(2, 3'000'000'000ULL, 0);
    EXPECT_THROW(tickAfter(1000), RangeError);
    EXPECT_EQ(host.fetches, 0);
    dial.addTraffic(2, 10, 0);
    tickAfter(1000);
    EXPECT_EQ(traffic.TevrinData().back(), 10);
    EXPECT_EQ(host.fetches, 1);
}

TEST_F(StatusTickTest, OneBogusCounterReadingCostsOneSecondAndTheNextTickMeasuresNormally)
{
    host.keepAlive = true;
    dial.addConnection({.handle = 2, .tx = 1000, .rx = 500});
    tickAfter(1000);
    struct Row {
        std::uint64_t tx, rx;
        std::int64_t sample; // the second's bytes the window gets
    };
    // A counter that jumps absurdly far adds nothing for that second and keeps its old base, while
    // the other one still counts. After the bad tx reading the sample is 510 - 500 = 10; the next
    // one is 1150 - 1100 plus 520 - 510, so 60. The same is then done with rx, whose base stays at
    // 520 and gives 80 at the end.
    const Row rows[] = {
        {1100, 500, 100}, {UINT64_MAX, 510, 10}, // only the sound counter counts
        {1150, 520, 60},                         // as if the bad reading had never been
        {1170, 520, 20},  {1170, UINT64_MAX, 0}, {1170, 600, 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tx);
        dial.connection(2).tx = row.tx;
        dial.connection(2).rx = row.rx;
        ASSERT_NO_THROW(tickAfter(1000));
        EXPECT_EQ(traffic.TevrinData().back(), row.sample);
    }
}

TEST_F(StatusTickTest, A32BitWrapCountsItsSecondAndARestartStartsAgainAsBefore)
{
    host.keepAlive = true;
    constexpr std::uint64_t wrap = std::uint64_t{1} << 32;
    struct Reading {
        std::uint64_t tx, rx;
        std::int64_t sample; // the second's bytes the window gets
    };
    struct Case {
        const char* name;
        std::uint64_t tx, rx; // where the link's counters stand when it comes
        std::vector<Reading> readings;
    };
    // A counter that falls is taken as a 32-bit wrap only when it stood close below 2^32. From
    // 4'294'967'000 to 200 it moved 296 + 200 bytes, and rx adds 99. A fall from 3'000'000'100 to
    // 40 would be 1'294'967'236 bytes if read as a wrap, so it counts as a restart: the sample is
    // 0 and 40 becomes the new base. A count already above 2^32 cannot be a 32-bit counter, so its
    // fall is a restart too.
    const Case cases[] = {
        {"both counters go round",
         4'294'967'000,
         wrap - 100,
         {{200, wrap - 1, 296 + 200 + 99}, {300, wrap - 1, 100}, {310, 0, 10 + 1}}},
        {"a restart far below 2^32 costs its second, as before",
         3'000'000'000,
         500,
         {{3'000'000'100, 500, 100}, {40, 500, 0}, {60, 520, 40}}},
        {"a count past 2^32 that goes back is a restart", wrap + 5, 0, {{100, 0, 0}, {110, 7, 17}}},
    };
    // Raised before use, so the cases get handles 3, 4 and 5, and a new handle is what makes the
    // tick see a new link.
    std::uint32_t handle = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new link: its first reading is the base the next ones count from.
        dial.setConnections({{.handle = ++handle, .tx = c.tx, .rx = c.rx}});
        ASSERT_NO_THROW(tickAfter(1000));
        for (const Reading& r : c.readings) {
            SCOPED_TRACE(r.tx);
            dial.connection(handle).tx = r.tx;
            dial.connection(handle).rx = r.rx;
            ASSERT_NO_THROW(tickAfter(1000));
            EXPECT_EQ(traffic.TevrinData().back(), r.sample);
        }
    }
}

TEST_F(StatusTickTest, AFailingFetchIsDiscardedAndTheFiguresStillShow)
{
    // Unlike a bad hang-up text, whose exception leaves the tick, an exception from the fetch
    // stays inside it. The 512 bytes must still be shown, as 512 / 1024 = 0.50.
    host.keepAlive = true;
    host.fetchThrows = true;
    dial.addConnection({.handle = 2});
    tickAfter(1000);
    dial.addTraffic(2, 512, 0);
    EXPECT_NO_THROW(tickAfter(1000));
    EXPECT_EQ(host.fetches, 1);
    EXPECT_EQ(view.currentData, std::string("Current data 0.50 Kb"));
}

} // namespace
} // namespace tevrin
