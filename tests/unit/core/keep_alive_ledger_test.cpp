// What the keep-alive's fetches cost, this session and today (on an injected
// day), the tray tip's line and the twice-failed rule.
#include "core/watch/keep_alive_ledger.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tevrin {

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in tevrin and not in the
// test namespaces below. Without it a failed comparison would show the struct as raw bytes.
inline void PrintTo(const KeepAliveSpending& s, std::ostream* os)
{
    *os << s.fetches << " fetches, " << s.bytes << " bytes";
}

namespace test {
namespace {

class Ledger : public ::testing::Test {
protected:
    std::int32_t day_ = 20270103;
    // The ledger asks for the day through this callable, so a test passes midnight by assigning
    // day_. day_ is declared first so that it already has its value whenever the ledger asks.
    KeepAliveLedger ledger_{[this] { return day_; }, "."};

    // Runs one whole fetch, start and then finish. The error number and text are handed over even
    // when ok is true, so a success has to count as one in spite of them.
    void fetch(std::int64_t bytes, bool ok = true)
    {
        ledger_.fetchStarted();
        ledger_.fetchFinished(ok, false, 301, "Timeout.", bytes);
    }
};

// A fetch counts from its start and its bytes from its end, which is why the session reads {1, 0}
// in between. Failed and interrupted fetches add their bytes too: 300 + 700 + 50 = 1050.
TEST_F(Ledger, CountsFetchesWhenStartedAndTheirBytesWhenOver)
{
    ledger_.fetchStarted();
    EXPECT_EQ(ledger_.session(), (KeepAliveSpending{1, 0}));
    ledger_.fetchFinished(true, false, 0, "", 300);
    fetch(700, false);
    ledger_.fetchStarted();
    ledger_.fetchFinished(false, true, 301, "Interrupted", 50); // cut short: bytes still moved
    EXPECT_EQ(ledger_.session(), (KeepAliveSpending{3, 1050}));
    EXPECT_EQ(ledger_.today(), (KeepAliveSpending{3, 1050}));
}

TEST_F(Ledger, ANewSessionStartsItsOwnCountButNotTodays)
{
    fetch(100);
    fetch(200);
    ledger_.sessionBegan();
    EXPECT_EQ(ledger_.session(), (KeepAliveSpending{0, 0}));
    fetch(5);
    EXPECT_EQ(ledger_.session(), (KeepAliveSpending{1, 5}));
    EXPECT_EQ(ledger_.today(), (KeepAliveSpending{3, 305}));
}

// A fetch belongs to the day it started and its bytes to the day it ended, so the new day shows 0
// fetches with 40 bytes. The session takes no notice of the date: 2 fetches, 100 + 40 = 140 bytes.
TEST_F(Ledger, TodayStartsAfreshAtMidnightAndTheSessionGoesOn)
{
    fetch(100);
    ledger_.fetchStarted(); // before midnight
    day_ = 20270104;
    // Asking is enough to bring in the new day; no fetch has started or ended since day_ changed.
    EXPECT_EQ(ledger_.today(), (KeepAliveSpending{0, 0})) << "read after midnight";
    ledger_.fetchFinished(true, false, 0, "", 40); // its bytes fall in the new day
    EXPECT_EQ(ledger_.today(), (KeepAliveSpending{0, 40}));
    EXPECT_EQ(ledger_.session(), (KeepAliveSpending{2, 140}));
    EXPECT_EQ(ledger_.storedToday(), "20270104 0 40");
}

// The stored value carries today's count across a restart; another day's,
// or one that is not three plain numbers, reads as nothing.
TEST_F(Ledger, TodaysCountSurvivesARestartOfTheSameDayOnly)
{
    fetch(1234);
    fetch(66);
    const std::string stored = ledger_.storedToday();
    EXPECT_EQ(stored, "20270103 2 1300");

    struct Row {
        const char* what;
        std::string stored;
        std::int32_t day;
        KeepAliveSpending today;
    };
    // A stored value is taken whole or not at all: where the third number is bad, the good second
    // one is dropped too. 9876543210123 needs more than 32 bits and must survive, while
    // 99999999999999999999 is beyond 64 bits and voids the row.
    const Row rows[] = {
        {"same day", stored, 20270103, {2, 1300}},
        {"next day", stored, 20270104, {0, 0}},
        {"large counts", "20270103 123456 9876543210123", 20270103, {123456, 9876543210123}},
        {"empty", "", 20270103, {0, 0}},
        {"two numbers", "20270103 2", 20270103, {0, 0}},
        {"four numbers", "20270103 2 1300 4", 20270103, {0, 0}},
        {"a sign", "20270103 -2 1300", 20270103, {0, 0}},
        {"two spaces", "20270103  2 1300", 20270103, {0, 0}},
        {"trailing space", "20270103 2 1300 ", 20270103, {0, 0}},
        {"letters", "20270103 2 13x0", 20270103, {0, 0}},
        {"too large", "20270103 2 99999999999999999999", 20270103, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The callable below keeps a reference to this local, so it must be declared before the
        // ledger and outlive it.
        std::int32_t day = row.day;
        KeepAliveLedger restarted([&day] { return day; }, ".");
        restarted.loadToday(row.stored);
        EXPECT_EQ(restarted.today(), row.today);
        EXPECT_EQ(restarted.session(), (KeepAliveSpending{0, 0}));
        // Counting goes on from what was loaded: the same-day row goes from 2 to 3, a rejected one
        // from 0 to 1.
        restarted.fetchStarted();
        EXPECT_EQ(restarted.today().fetches, row.today.fetches + 1);
    }
}

// The switch's own tip gains this session's spending while the switch is on;
// any other tip, a switch that is off, or no fetch yet leaves it alone.
TEST_F(Ledger, TheSwitchsTipShowsTheSessionsSpending)
{
    EXPECT_EQ(ledger_.shownTip("Tevrin - Enable", true), "Tevrin - Enable") << "no fetch yet";
    fetch(0, false);
    EXPECT_EQ(ledger_.shownTip("Tevrin - Enable", true), "Tevrin - Enable")
        << "a fetch that reached no server spent nothing";
    // With the empty fetch above this makes 4 fetches and 1000 + 1000 + 2300 = 4300 bytes; 4300 /
    // 1024 is 4.199, shown as 4.2 Kb.
    fetch(1000);
    fetch(1000);
    fetch(2300);
    struct Row {
        const char* tip;
        bool on;
        const char* shown;
    };
    const Row rows[] = {
        {"Tevrin - Enable", true, "Tevrin - Enable\nKeep-alive: 4 fetches, 4.2 Kb this session"},
        {"Tevrin - Enable", false, "Tevrin - Enable"},
        {"Tevrin - Disable", false, "Tevrin - Disable"},
        {"TS - Received: 10 bytes", true, "TS - Received: 10 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tip);
        EXPECT_EQ(ledger_.shownTip(row.tip, row.on), row.shown);
    }
    // The second argument is the decimal separator of the tip, so 1024 bytes read "1,0 Kb". A
    // single fetch also takes the singular word.
    KeepAliveLedger comma([] { return 20270103; }, ",");
    comma.fetchStarted();
    comma.fetchFinished(true, false, 0, "", 1024);
    EXPECT_EQ(comma.shownTip("Tevrin - Enable", true),
              "Tevrin - Enable\nKeep-alive: 1 fetch, 1,0 Kb this session");
    // A new session clears the spending, and the tip loses its second line again.
    ledger_.sessionBegan();
    EXPECT_EQ(ledger_.shownTip("Tevrin - Enable", true), "Tevrin - Enable");
}

// Word comes at the second failure in a row, once; a success starts the
// count over, an interrupted fetch neither counts nor breaks the run.
TEST_F(Ledger, TwoFailuresInARowAreToldOnce)
{
    struct Fetch {
        bool ok;
        bool interrupted;
        bool told;
    };
    // Fetch 0 fails and 1 succeeds, which clears the run. Fetch 2 fails, 3 is interrupted and
    // leaves the run at one, so 4 is the second failure and is told. Fetches 5 and 6 prolong the
    // same run in silence. The success at 7 allows a new notice, which comes at 9.
    const Fetch fetches[] = {
        {false, false, false}, {true, false, false},  {false, false, false}, {false, true, false},
        {false, false, true},  {false, false, false}, {false, false, false}, {true, false, false},
        {false, false, false}, {false, false, true},
    };
    int i = 0;
    for (const Fetch& f : fetches) {
        SCOPED_TRACE("fetch " + std::to_string(i++));
        ledger_.fetchStarted();
        // The error text holds a CR and an LF. The notice stays on one line by showing them as the
        // symbols U+240D and U+240A, whose UTF-8 bytes are spelled out below.
        const std::optional<std::string> word =
            ledger_.fetchFinished(f.ok, f.interrupted, 151, "404 Not\r\nFound", 10);
        EXPECT_EQ(word.has_value(), f.told);
        if (word) {
            EXPECT_EQ(
                *word,
                "Keep-alive fetches failed twice in a row: 151: 404 Not\xE2\x90\x8D\xE2\x90\x8A"
                "Found");
        }
    }
}

TEST(LineNotices, SayWhatHappenedToTheLine)
{
    EXPECT_EQ(hungUpNotice(15), "The line was hung up after 15 minutes.");
    EXPECT_EQ(hangUpFailedNotice("the line's owner 77 was not ours"),
              "The line could not be hung up: the line's owner 77 was not ours");
    // 3661 seconds are 3600 + 60 + 1. Hours neither turn into days nor stop at two digits: 360'000
    // seconds are 100 hours.
    EXPECT_EQ(droppedNotice(3661), "The line dropped after 01:01:01.");
    EXPECT_EQ(droppedNotice(360'000 + 59), "The line dropped after 100:00:59.");
}

} // namespace
} // namespace test
} // namespace tevrin
