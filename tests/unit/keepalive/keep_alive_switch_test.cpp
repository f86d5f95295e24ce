// The keep-alive switch, the busy cases and the interrupts.
#include "core/http/http_client.h"
#include "core/watch/keep_alive.h"
#include "core/watch/traffic_window.h"
#include "unit/http/fetch_recorder.h"
#include "unit/http/loopback_server.h"
#include "unit/http/qt_printers.h"
#include "unit/keepalive/fake_keep_alive_view.h"
#include "unit/keepalive/keep_alive_rig.h"
#include "unit/traffic/fake_traffic_view.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace tevrin::test {

namespace {

// Turns the outcome into text, so that one comparison covers code, message and the case of no
// throw. Only HttpError is caught; another exception goes on to the test framework and fails the
// test.
template <typename Fn> std::string httpErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const HttpError& e) {
        return e.what();
    }
    return "no exception";
}

std::string currentData(const FakeTrafficView& view)
{
    return view.text(TrafficText::LabelCurrentData);
}

TEST(KeepAliveSwitch, FlipsAndShowsItsState)
{
    struct Case {
        bool before;
        bool after;
        QStringList calls;
        const char* currentData;
    };
    // Figures before the click: 2048 bytes in the window.
    const Case cases[] = {
        {false,
         true,
         {"check 1", "tip Tevrin - Enable", "icon On", "caption Disable"},
         "Current data 2.00 Kb"},
        {true,
         false,
         {"check 0", "tip Tevrin - Disable", "icon Off", "caption Enable"},
         "Current data 0.00 Kb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - &cases[0]));
        KeepAliveRig rig;
        rig.view.checked = c.before;
        rig.traffic.PushSample(1000);
        rig.traffic.ShowCurrentFigures(rig.traffic.PushSample(1048));
        rig.keepAlive.MenuTevrinClick();
        EXPECT_EQ(rig.view.checked, c.after);
        EXPECT_EQ(rig.view.calls, c.calls);
        EXPECT_EQ(currentData(rig.trafficView), c.currentData);
        const std::vector<std::int32_t> data = rig.traffic.TevrinData();
        EXPECT_EQ(std::count(data.begin(), data.end(), 0), static_cast<long>(data.size()))
            << "the window is emptied";
        EXPECT_TRUE(rig.view.log.isEmpty());
    }
}

// Four clicks from off give on, off, on, off, so each direction is also tried after an earlier
// change.
TEST(KeepAliveSwitch, MarkAndCaptionAlwaysAgree)
{
    KeepAliveRig rig;
    rig.keepAlive.ShowSwitchState();
    for (int click = 0; click < 4; ++click) {
        rig.keepAlive.MenuTevrinClick();
        EXPECT_EQ(rig.view.caption, rig.view.checked ? "Disable" : "Enable");
        EXPECT_EQ(rig.view.icon(), rig.view.checked ? KeepAliveState::On : KeepAliveState::Off);
    }
}

TEST(KeepAliveStart, AnEmptyOrNonHttpPageFailsOnlyForTheTestButton)
{
    struct Case {
        const char* editWeb;
        const char* message;
    };
    const Case cases[] = {
        {"", "152: No server specified in URL"},
        {"ftp://example.com/", "153: Specified URLScheme is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - &cases[0]));
        KeepAliveRig rig;
        rig.view.editWeb = QString::fromUtf8(c.editWeb);
        rig.keepAlive.StartKeepAliveFetch(true);
        EXPECT_EQ(httpErrorOf([&] { rig.keepAlive.ButtonTestClick(); }), c.message);
        QTest::qWait(0);
        EXPECT_TRUE(rig.view.calls.isEmpty()) << c.editWeb;
        EXPECT_FALSE(rig.http.Busy());
    }
}

// The Test button owns the fetch. One tick comes right after the start and another once the lookup
// is running; both are turned away without a fetch of their own, hence one Finished. Had a tick
// taken over the fetch, the lookup's failure would have been discarded instead of reported.
TEST(KeepAliveBusy, ATickDuringAnOpeningFetchIsDiscardedAndLeavesItsOwnerAlone)
{
    // Declared before the rig, so that it outlives the client whose lookup uses it.
    BlockingResolver lookup;
    KeepAliveRig rig;
    rig.http.setResolver(lookup.resolver());
    rig.view.editWeb = QStringLiteral("http://stuck.example/");
    rig.keepAlive.ButtonTestClick();
    rig.keepAlive.StartKeepAliveFetch(true); // 143, silently
    ASSERT_TRUE(lookup.waitEntered());
    rig.keepAlive.StartKeepAliveFetch(true);
    lookup.release();
    ASSERT_TRUE(rig.recorder.waitFinished());
    // The lookup's failure is still the Test button's to report.
    EXPECT_EQ(rig.view.exceptions, QStringList{"11001: [11001] Host not found"});
    EXPECT_EQ(rig.recorder.finishedCount, 1);
}

// The reverse case: the tick owns the fetch and the button is refused. There is no wait for the
// lookup, as the client counts as busy from the moment the start returns.
TEST(KeepAliveBusy, TheTestButtonDuringAnOpeningFetchThrows143)
{
    BlockingResolver lookup;
    KeepAliveRig rig;
    rig.http.setResolver(lookup.resolver());
    rig.view.editWeb = QStringLiteral("http://stuck.example/");
    rig.keepAlive.StartKeepAliveFetch(true);
    EXPECT_EQ(httpErrorOf([&] { rig.keepAlive.ButtonTestClick(); }),
              "143: Busy performing current action.");
    lookup.release();
    ASSERT_TRUE(rig.recorder.waitFinished());
    // The tick's fetch failed too, and that is discarded.
    EXPECT_TRUE(rig.view.exceptions.isEmpty());
    // A lookup that fails under a tick leaves no trace in the view, unlike a refused connection,
    // which logs a line.
    EXPECT_TRUE(rig.view.calls.isEmpty());
}

// Once the connection is open, both starters return quietly, where the opening phase gives the
// button error 143. The server holds the connection, so the state lasts until the test interrupts
// it.
TEST(KeepAliveBusy, StartingWhileAConnectionIsOpenDoesNothingAtAll)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nheld", ServerScript::End::Hold});
    KeepAliveRig rig;
    rig.view.editWeb = server.url();
    rig.keepAlive.StartKeepAliveFetch(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.http.Connected(); }, 60'000));
    // The fetch has already written to the view by now, so the later check compares with this copy
    // and not with an empty list.
    const QStringList before = rig.view.calls;
    rig.keepAlive.ButtonTestClick();
    rig.keepAlive.StartKeepAliveFetch(true);
    EXPECT_EQ(rig.view.calls, before);
    EXPECT_EQ(server.connections(), 1);
    rig.keepAlive.InterruptAtClose();
    ASSERT_TRUE(rig.recorder.waitFinished());
    EXPECT_TRUE(rig.view.exceptions.isEmpty()) << "the tick's fetch was interrupted";
}

// One way to end a running fetch: atClose picks InterruptAtClose, otherwise the menu's switch is
// clicked.
struct SwitchOffCase {
    const char* name;
    Starter starter = Starter::Tick;
    bool atClose = false;
    QStringList log;
    KeepAliveState icon;
    const char* tip;
};

void PrintTo(const SwitchOffCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeepAliveInterrupt : public ::testing::TestWithParam<SwitchOffCase> {};

// The server sends 10 bytes and then holds the connection, so only the interrupt can end the
// fetch.
TEST_P(KeepAliveInterrupt, DuringAFetchEndsItAtOnce)
{
    const SwitchOffCase& c = GetParam();
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nsome of it", ServerScript::End::Hold});
    KeepAliveRig rig;
    rig.view.checked = true;
    rig.keepAlive.ShowSwitchState();
    rig.view.editWeb = server.url();
    start(rig, c.starter);
    // "some of it" is 10 bytes. Waiting for all of them fixes the received figure and the page
    // that the checks below expect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.http.TransferredData().size() == 10; }, 60'000));

    if (c.atClose)
        rig.keepAlive.InterruptAtClose();
    else
        rig.keepAlive.MenuTevrinClick();
    // Checked before the event loop runs again: the connection is closed by the call itself, while
    // Finished may still be on its way.
    EXPECT_FALSE(rig.http.Connected());
    ASSERT_TRUE(rig.recorder.waitFinished());

    EXPECT_EQ(rig.view.log, c.log);
    EXPECT_EQ(rig.view.icon(), c.icon);
    EXPECT_EQ(rig.view.tip.toStdString(), c.tip);
    EXPECT_EQ(rig.view.dataWeb, "\r\nsome of it");
    // Only the switch changes the mark, the caption and the traffic figure; closing just ends the
    // fetch.
    if (!c.atClose) {
        EXPECT_FALSE(rig.view.checked);
        EXPECT_EQ(rig.view.caption, "Enable");
        EXPECT_EQ(currentData(rig.trafficView), "Current data 0.00 Kb");
    }
}

// Newest first, and the same for both kinds of interrupt: the bytes that came are still counted,
// and the disconnect is logged as OK.
const QStringList EndedLines = {"TS - Disconnected: OK", "TS - Received: 10 bytes",
                                "TS - Connected: OK"};

// What is written last decides the icon and the tip. After a tick, switching off shows its own
// state over the received line, while closing leaves that line in place. With the Test button, the
// interrupt comes back as exception 301, which is reported after the switch has shown its state,
// so Error wins both times.
INSTANTIATE_TEST_SUITE_P(
    Starters, KeepAliveInterrupt,
    ::testing::Values(SwitchOffCase{"switch_off_tick", Starter::Tick, false, EndedLines,
                                    KeepAliveState::Off, "Tevrin - Disable"},
                      SwitchOffCase{"switch_off_test_button", Starter::TestButton, false,
                                    QStringList{"TS - Exception 301: Interrupted"} + EndedLines,
                                    KeepAliveState::Error, "TS - Exception 301: Interrupted"},
                      SwitchOffCase{"close_tick", Starter::Tick, true, EndedLines,
                                    KeepAliveState::On, "TS - Received: 10 bytes"},
                      SwitchOffCase{"close_test_button", Starter::TestButton, true,
                                    QStringList{"TS - Exception 301: Interrupted"} + EndedLines,
                                    KeepAliveState::Error, "TS - Exception 301: Interrupted"}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait gives a queued Finished the chance to arrive, so a count of 0 means that none was sent.
TEST(KeepAliveInterruptAtClose, WithoutAFetchDoesNothing)
{
    KeepAliveRig rig;
    rig.keepAlive.InterruptAtClose();
    QTest::qWait(0);
    EXPECT_TRUE(rig.view.calls.isEmpty());
    EXPECT_EQ(rig.recorder.finishedCount, 0);
}

} // namespace
} // namespace tevrin::test
