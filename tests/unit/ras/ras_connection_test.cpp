// The connection role on RAS, over the fake rasapi32.dll.

#include "core/dialup/state_texts.h"
#include "platform/windows/ras_dialup_connection.h"
#include "platform/windows/ras_dialup_statistics.h"
#include "unit/ras/fake_ras_line.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using test::FakeRasConnection;
using test::FakeRasLine;
using test::FakeRasState;

// Set as the fake's text for 601, so a test can tell RAS's wording from the core's own.
constexpr const char* PortText = "The port handle is invalid.";

// The text for 601 is in place before a test body builds its connection role, which shows that
// text before its first read. Each test makes its own role, so it can pass its own clock.
class RasConnectionTest : public testing::Test {
protected:
    RasConnectionTest() { line.setText(601, PortText); }

    // Declared before ras, so the fake's state is there when the library object is made and
    // outlives it.
    FakeRasLine line;
    std::shared_ptr<RasApi> ras = std::make_shared<RasApi>();
};

TEST_F(RasConnectionTest, TheFakeIsTheRasInUse)
{
    // Without the override Wine would keep its own rasapi32, and every
    // other test here would test that.
    ASSERT_TRUE(ras->installed());
    RasDialUpConnection conn(ras);
    EXPECT_EQ(conn.DUNVersion(), "rasapi32.dll 6.1.7601.17514");
}

TEST_F(RasConnectionTest, NoConnectionIs601WithThePlatformsText)
{
    RasDialUpConnection conn(ras);
    EXPECT_EQ(conn.stateCode(), 601) << "before any read";
    EXPECT_EQ(conn.stateText(), PortText);

    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
    // Handle 0 stands for no connection. The role must answer 601 by itself, which the empty log
    // of status calls below confirms.
    conn.readStatus(conn.currentHandle());
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_EQ(conn.stateText(), PortText);
    EXPECT_EQ(line.count("RasGetConnectStatusW"), 0) << "handle 0 is asked nothing";
    // The size of Windows 7's RASCONNW, which the fake alone accepts.
    EXPECT_EQ(
        line.count("RasEnumConnectionsW size=" + std::to_string(sizeof(void*) == 8 ? 1388 : 1384)),
        1);
}

TEST_F(RasConnectionTest, ConnectedIs8192)
{
    line.add({.handle = 5, .state = 8192});
    RasDialUpConnection conn(ras);
    conn.refreshConnections();
    ASSERT_EQ(conn.currentHandle(), 5u);
    conn.readStatus(5);
    EXPECT_EQ(conn.stateCode(), 8192);
    EXPECT_EQ(conn.stateText(), "Connected/Online");
}

TEST_F(RasConnectionTest, StateCodesAndTexts)
{
    line.setText(678, "There was no answer.");
    line.setText(700, "Error seven hundred.");
    // The line break at the end is deliberate: the case for 632 expects the role to strip it.
    line.setText(632, "The structure size is incorrect.\r\n");
    // When the query succeeds, the code is the line's state, even if an error supplies the text:
    // state 2 with error 678 gives code 2 and the text of 678. An error up to 600 is ignored. When
    // the query fails, the code is 601 whatever the failure was, and only the text depends on it.
    // For 640, which has no text in the fake, the core's errorText steps in.
    const struct {
        const char* name;
        FakeRasConnection conn;
        std::uint16_t code;
        std::string text;
    } cases[] = {
        {"disconnected", {.handle = 5, .state = 8193}, 8193, "Disconnected/Offline"},
        {"a named state", {.handle = 5, .state = 14}, 14, "Login Authenticated"},
        {"a paused state", {.handle = 5, .state = 4100}, 4100, "Paused for Authentication"},
        {"an unnamed state", {.handle = 5, .state = 7}, 7, "Unknown State (7)"},
        {"a state above 600", {.handle = 5, .state = 700}, 700, "Error seven hundred."},
        {"an error above 600", {.handle = 5, .state = 2, .error = 678}, 2, "There was no answer."},
        {"an error up to 600", {.handle = 5, .state = 8192, .error = 6}, 8192, "Connected/Online"},
        {"query fails: 6", {.handle = 5, .statusError = 6}, 601, "Disconnected"},
        {"query fails: 8", {.handle = 5, .statusError = 8}, 601, "Not enough memory"},
        {"query fails: 600", {.handle = 5, .statusError = 600}, 601, "Device Connecting/Dialling"},
        {"query fails: the platform's text, its line break left off",
         {.handle = 5, .statusError = 632},
         601,
         "The structure size is incorrect."},
        {"query fails: a code RAS has no text for",
         {.handle = 5, .statusError = 640},
         601,
         errorText(640)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole list, and a new role is made for each case, so neither a line nor a
        // text is carried over from the case before.
        line.change([&](FakeRasState& s) { s.connections = {c.conn}; });
        RasDialUpConnection conn(ras);
        // The list is not refreshed first, so the role has to be able to query a handle that it
        // has not yet seen listed.
        conn.readStatus(5);
        EXPECT_EQ(conn.stateCode(), c.code);
        EXPECT_EQ(conn.stateText(), c.text);
    }
}

TEST_F(RasConnectionTest, AConnectionNotListedIsAnInvalidHandle)
{
    line.add({.handle = 5});
    RasDialUpConnection conn(ras);
    // The fake answers ERROR_INVALID_HANDLE, which is 6, so the outcome matches the "query fails:
    // 6" case above.
    conn.readStatus(6);
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_EQ(conn.stateText(), "Disconnected");
}

TEST_F(RasConnectionTest, TheListGrowsPastTheFirstBuffer)
{
    RasDialUpConnection conn(ras);
    // One role and one RasApi serve all four sizes, so the buffer is carried from one to the next.
    // The final 2 checks that a shorter list after a long one leaves no old entries behind.
    for (const std::size_t n : {1u, 9u, 30u, 2u}) {
        SCOPED_TRACE(n);
        line.change([&](FakeRasState& s) {
            s.connections.clear();
            for (std::size_t i = 0; i < n; ++i)
                s.connections.push_back({.handle = 100 + i});
        });
        line.clearCalls();
        conn.refreshConnections();
        EXPECT_EQ(conn.currentHandle(), 100u);
        ASSERT_EQ(ras->connections().size(), n);
        // The handles run from 100, so 9 lines end at 108. For the last size the end must be 101;
        // an entry left from the 30 would show as 129.
        EXPECT_EQ(RasApi::toHandle(ras->connections().back().handle), 100 + n - 1);
        // Once grown, the buffer holds the list at the first ask.
        line.clearCalls();
        conn.refreshConnections();
        EXPECT_EQ(line.count("RasEnumConnectionsW"), 1);
    }
}

TEST_F(RasConnectionTest, AListThatCannotBeReadIsNoConnection)
{
    line.add({.handle = 5});
    RasDialUpConnection conn(ras);
    conn.refreshConnections();
    ASSERT_EQ(conn.currentHandle(), 5u);
    // The connection stays in the file and only the listing fails. The role must drop the handle
    // it had and not keep showing the earlier 5.
    line.change([](FakeRasState& s) { s.enumError = 5; });
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
    // The failure must not stick: the next list that can be read brings the handle back.
    line.change([](FakeRasState& s) { s.enumError = 0; });
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 5u);
}

#ifdef _WIN64
TEST_F(RasConnectionTest, AHandleBeyond32BitsReachesItsConnection)
{
    // A 64-bit process may see a handle sign-extended; the roles carry its
    // low 32 bits and must give the connection its whole value back.
    constexpr std::uint64_t wide = 0xFFFFFFFF80000005ull;
    line.add({.handle = 7, .state = 8193});
    line.add({.handle = wide, .state = 8192, .tx = 10, .rx = 20});
    line.change([](FakeRasState& s) { std::swap(s.connections[0], s.connections[1]); });
    RasDialUpConnection conn(ras);
    RasDialUpStatistics stats(ras);
    conn.refreshConnections();
    ASSERT_EQ(conn.currentHandle(), 0x80000005u);
    // The fake compares all 64 bits. Passing on 0x80000005 alone would find no connection and give
    // 601.
    conn.readStatus(conn.currentHandle());
    EXPECT_EQ(conn.stateCode(), 8192);

    ASSERT_TRUE(stats.startStatistics(true, true));
    stats.setSlotConnection(1, conn.currentHandle());
    // The first reading only sets the starting point, 10 and 20. The second then counts 110 - 10 =
    // 100 sent and 220 - 20 = 200 received.
    stats.refreshStatistics();
    line.setCounters(wide, 110, 220);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 100);
    EXPECT_EQ(stats.recvCount(0), 200);

    conn.hangUp(conn.currentHandle(), 3000, true);
    EXPECT_EQ(conn.stateCode(), 601);
    // The log holds the handle that reached the library, so this shows that the hang-up too was
    // given the whole value.
    EXPECT_EQ(line.count("RasHangUpW " + std::to_string(wide)), 1);
}
#endif

// A clock that moves only when the hang-up sleeps, so its time-out is met
// exactly and at once.
struct SteppedClock {
    std::int64_t now = 0;
    std::vector<int> sleeps;
    // Both lambdas hold a pointer to this clock, so it must outlive the role and stay where it is.
    // The tests therefore declare it before the connection.
    RasDialUpConnection::Options options()
    {
        return {.clock = [this] { return now; },
                .sleep =
                    [this](int ms) {
                        sleeps.push_back(ms);
                        now += ms;
                    }};
    }
};

TEST_F(RasConnectionTest, HangUpPollsUntilTheLineIsDown)
{
    const struct {
        const char* name;
        const char* effect;
        // A vanished line makes the status query fail, which reads as 601. A disconnected one can
        // still be queried and gives its own state, 8193.
        std::uint16_t code;
    } cases[] = {{"vanishes", "vanish", 601}, {"disconnects", "disconnect", 8193}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.change([&](FakeRasState& s) {
            s.connections = {{.handle = 5, .hangUp = c.effect, .after = 3}};
        });
        line.clearCalls();
        SteppedClock clock;
        RasDialUpConnection conn(ras, clock.options());
        conn.hangUp(5, 3000, true);
        EXPECT_EQ(conn.stateCode(), c.code);
        EXPECT_EQ(conn.hangUpFailure(), "");
        EXPECT_EQ(line.count("RasHangUpW 5"), 1);
        // Three reads still see the line up, the fourth sees it down.
        EXPECT_EQ(line.count("RasGetConnectStatusW 5"), 4);
        // One pause of 50 ms between each two of the four reads, and none once the line is seen
        // down.
        EXPECT_EQ(clock.sleeps, std::vector<int>(3, 50));
        // After "vanish" the list is empty. After "disconnect" the entry remains, marked as hung
        // up.
        EXPECT_TRUE(line.state().connections.empty() || line.state().connections[0].hungUp);
    }
}

TEST_F(RasConnectionTest, HangUpGivesUpAfterItsTimeOut)
{
    // The entry's name has to appear in the failure message, although this test never refreshes
    // the list itself.
    line.add({.handle = 5, .hangUp = "stay", .name = "Office"});
    SteppedClock clock;
    RasDialUpConnection conn(ras, clock.options());
    conn.hangUp(5, 3000, true);
    EXPECT_EQ(conn.stateCode(), 8192);
    // Reads at 0, 50, ... 3050 ms: the first past 3000 ms ends it.
    EXPECT_EQ(line.count("RasGetConnectStatusW 5"), 62);
    // 61 pauses of 50 ms make 3050, and with the read before the first pause that is 62 reads. The
    // read at exactly 3000 ms is not yet past the limit, so one more pause follows.
    EXPECT_EQ(clock.now, 3050);
    EXPECT_EQ(conn.hangUpFailure(), "Office still up 3000 ms after it was hung up");
}

TEST_F(RasConnectionTest, HangUpOnTheSystemClockGivesUpAfterItsTimeOut)
{
    line.add({.handle = 5, .hangUp = "stay"});
    // No options are passed, so the role's own clock and sleep are what is tested here, and the
    // test really takes about three seconds.
    RasDialUpConnection conn(ras);
    const std::uint64_t start = GetTickCount64();
    conn.hangUp(5, 3000, true);
    const std::uint64_t took = GetTickCount64() - start;
    EXPECT_GE(took, 3000u);
    // Kept wide so that a slow or busy machine does not fail the test.
    EXPECT_LT(took, 60'000u) << "it gives up";
    // Each pause is 50 ms at least: no more reads than the time allows.
    const int reads = line.count("RasGetConnectStatusW 5");
    EXPECT_GE(reads, 2);
    // The first read comes before any pause, hence the 1: if it took 3050 ms, at most 3050 / 50 +
    // 1 = 62 reads are possible.
    EXPECT_LE(static_cast<std::uint64_t>(reads), took / 50 + 1);
    EXPECT_FALSE(conn.hangUpFailure().empty());
}

TEST_F(RasConnectionTest, AFailedHangUpSaysWhy)
{
    // RAS's text for the code that the hang-up returns. The message quotes it and adds the code in
    // brackets.
    line.setText(5, "Access is denied.");
    line.add({.handle = 5, .hangUpError = 5, .name = "Office"});
    SteppedClock clock;
    RasDialUpConnection conn(ras, clock.options());
    conn.hangUp(5, 3000, true);
    // The line was not ended, so the role must go on showing it as connected and not assume 601.
    EXPECT_EQ(conn.stateCode(), 8192);
    EXPECT_EQ(conn.hangUpFailure(), "Office not hung up: Access is denied. (5)");
    EXPECT_TRUE(clock.sleeps.empty()) << "nothing to wait for";
}

TEST_F(RasConnectionTest, HangUpEndsOnlyTheConnectionItIsGiven)
{
    const struct {
        const char* name;
        std::uint32_t handle;
    } cases[] = {{"handle 0", 0}, {"a handle not listed", 42}, {"the second line", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither line sets hangUp, so both would vanish at the first status read after a hang-up.
        // If the role ended the wrong one, the first entry would be missing or marked.
        line.change([](FakeRasState& s) { s.connections = {{.handle = 5}, {.handle = 6}}; });
        line.clearCalls();
        SteppedClock clock;
        RasDialUpConnection conn(ras, clock.options());
        // Were it to wait for the time-out, the clock would show it.
        conn.hangUp(c.handle, 3'600'000, true);
        // All three cases end at 601 for different reasons: no handle, a handle that RAS does not
        // know, and a line that has just vanished.
        EXPECT_EQ(conn.stateCode(), 601);
        EXPECT_LE(clock.now, 50);
        const FakeRasState after = line.state();
        ASSERT_FALSE(after.connections.empty());
        EXPECT_EQ(after.connections[0].handle, 5u);
        EXPECT_FALSE(after.connections[0].hungUp) << "the first line is left alone";
        // Handles 0 and 42 must be turned away before RasHangUpW is reached. Only the listed 6 may
        // be passed on.
        EXPECT_EQ(line.count("RasHangUpW"), c.handle == 6 ? 1 : 0);
    }
}

TEST(RasWithoutRas, MissingLibraryOrFunctionIsNotInstalled)
{
    FakeRasLine line;
    line.add({.handle = 5});
    line.setText(601, PortText);
    // One library that does not exist, then one for each function the connection role cannot do
    // without. RasGetConnectionStatistics is left to the next test, since lacking it does not make
    // RAS count as not installed.
    const wchar_t* libraries[] = {
        L"rasapi32_absent.dll",
        L"rasapi32_no_RasEnumConnectionsW.dll",
        L"rasapi32_no_RasGetConnectStatusW.dll",
        L"rasapi32_no_RasHangUpW.dll",
        L"rasapi32_no_RasGetErrorStringW.dll",
    };
    for (const wchar_t* library : libraries) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(library)));
        auto ras = std::make_shared<RasApi>(library);
        RasDialUpConnection conn(ras);
        RasDialUpStatistics stats(ras);
        EXPECT_FALSE(conn.rasInstalled());
        // Nothing else may reach a function that is not there.
        conn.refreshConnections();
        EXPECT_EQ(conn.currentHandle(), 0u);
        conn.readStatus(5);
        EXPECT_EQ(conn.stateCode(), 601);
        // The fake does hold a text for 601, so getting the core's wording shows that RAS was not
        // asked for one.
        EXPECT_EQ(conn.stateText(), errorText(601)) << "the core's text";
        conn.hangUp(5, 3000, true);
        EXPECT_EQ(conn.stateCode(), 601);
    }
    // Checked after the loop, so the counts cover all the libraries together. The variants that do
    // export these functions would have logged a call.
    EXPECT_EQ(line.count("RasHangUpW"), 0);
    EXPECT_EQ(line.count("RasGetErrorStringW"), 0);
}

TEST(RasWithoutRas, StatisticsMissingLeaveTheConnectionRole)
{
    FakeRasLine line;
    line.add({.handle = 5});
    auto ras = std::make_shared<RasApi>(L"rasapi32_no_RasGetConnectionStatistics.dll");
    RasDialUpConnection conn(ras);
    RasDialUpStatistics stats(ras);
    EXPECT_TRUE(conn.rasInstalled());
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 5u);
    EXPECT_FALSE(stats.startStatistics(true, true));
    EXPECT_EQ(stats.errInfo(), "RAS offers no connection statistics (RasGetConnectionStatistics)");
    // Choosing PDH must not get round the missing function: the start fails as before.
    stats.setUsePDH(true);
    EXPECT_FALSE(stats.startStatistics(true, true));
    stats.setSlotConnection(1, 5);
    // A refresh after a failed start has to do nothing, not call through a function that was not
    // found.
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0);
}

TEST(RasVersion, NamesRasAndTheWindowsVersion)
{
    // What Wine's prefix says it is, from where Windows keeps it too.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Zero-filled because RegQueryValueExW may return a string stored without its terminator. The
    // size passed is in bytes, not characters.
    WCHAR build[32] = {};
    DWORD size = sizeof build;
    const LSTATUS read = RegQueryValueExW(key, L"CurrentBuildNumber", nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(build), &size);
    // Closed before the result is asserted, since a failed ASSERT leaves the test at once and the
    // key would stay open.
    RegCloseKey(key);
    ASSERT_EQ(read, ERROR_SUCCESS);

    RasDialUpConnection conn(std::make_shared<RasApi>());
    const std::string info = conn.DUNInfo();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(info.rfind("RAS/Windows ", 0), 0u) << info;
    EXPECT_NE(info.find(" build " + utf8FromWide(build)), std::string::npos) << info;
}

} // namespace
} // namespace tevrin
