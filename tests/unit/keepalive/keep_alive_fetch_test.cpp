// Keep-alive fetches started by the tick and by the Test button, against a
// scripted server on loopback, as the log, the tray and the page view see them.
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

// The program's parts as the main window wires them, with a fake window.
namespace {

// One row: the server's script, who starts the fetch, and what the log, icon, tip and page view
// must show once it has finished. Only the time-limit rows set timeoutMs; the others take the
// client's default.
struct FetchCase {
    const char* name;
    ServerScript script;
    Starter starter;
    QStringList log; // newest first
    KeepAliveState icon;
    const char* tip; // "" means the tip is left as it was
    QString dataWeb;
    int timeoutMs = HttpClient::DefaultTimeoutMs;
};

// Prints the row's name alone, so that a failure message does not dump whole pages.
void PrintTo(const FetchCase& c, std::ostream* os)
{
    *os << c.name;
}

// The time-limit rows pair this with a limit of 300 ms, so that the limit ends the fetch before
// the 100000 bytes of the body are through.
ServerScript trickling(QByteArray response)
{
    ServerScript script{std::move(response)};
    script.trickleMs = 5;
    return script;
}

// Lines of 64 bytes, so that no line is cut, up to `size` bytes.
QByteArray linesOf(char fill, qsizetype size)
{
    // Whole lines are added until the size is reached or passed, then the excess is cut. For 5000
    // that is 79 lines or 5056 bytes, cut back to 78 full lines and 8 characters with no line
    // break.
    QByteArray out;
    while (out.size() < size)
        out += QByteArray(63, fill) + '\n';
    out.truncate(size);
    return out;
}

// Objects at namespace scope in one file are built in the order they are written, so these pages
// must stay above Cases, which copies them.
const QByteArray Page5000 = linesOf('p', 5000);
// Past the page view's limit, with a two-byte character across the cut.
const QByteArray LargePage =
    linesOf('a', KeepAlive::MaxPageViewBytes - 1) + "\xC3\xA9" + QByteArray(100'000, 'b');
// The ellipsis counts towards the line limit: one character fewer than the limit is kept, and the
// mark takes the last place.
const QString CutLine =
    QString(KeepAlive::MaxPageViewLineChars - 1, QLatin1Char('x')) + QChar(u'\u2026');
// Ordinary header lines past the page view's limit.
const QByteArray ManyHeaders = [] {
    // Each line is short, 97 bytes for the first ones, so the limit on a single line plays no part
    // and only the limit on the whole view can cut. Twice that limit makes sure the cut falls
    // within the headers.
    QByteArray out;
    for (int i = 0; out.size() < 2 * KeepAlive::MaxPageViewBytes; ++i)
        out += "X-" + QByteArray::number(i) + ": " + QByteArray(90, 'v') + "\r\n";
    return out;
}();
// Far less than the 9000 bytes its row announces, so the reset comes while the body is incomplete.
const QByteArray Partial1000(1000, 'q');

const FetchCase Cases[] = {
    {"success_by_tick",
     {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 5 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 5 bytes",
     "Content-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello"},
    {"success_by_test_button",
     {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello"},
     Starter::TestButton,
     {"TS - Disconnected: OK", "TS - Received: 5 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 5 bytes",
     "Content-Type: text/plain\r\n\r\nhello"},
    {"no_content_length",
     {"HTTP/1.1 200 OK\r\n\r\nuntil close"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 11 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 11 bytes",
     "\r\nuntil close"},
    {"zero_byte_cuts_the_view_not_the_count",
     {bytes("HTTP/1.0 200 OK\r\nX: 1\r\n\r\nbefore\0after")},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 12 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 12 bytes",
     "X: 1\r\n\r\nbefore"},
    {"page_over_4096_counted_whole",
     {"HTTP/1.0 200 OK\r\n\r\n" + Page5000},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 5000 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 5000 bytes",
     "\r\n" + QString::fromLatin1(Page5000)},
    {"page_view_holds_the_first_part_of_a_large_page",
     {"HTTP/1.0 200 OK\r\n\r\n" + LargePage},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 362145 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 362145 bytes",
     "\r\n" + QString::fromLatin1(linesOf('a', KeepAlive::MaxPageViewBytes - 1))},
    // However the server breaks its lines (or does not), the view holds a bound.
    {"page_view_cuts_a_long_line_of_the_page",
     {"HTTP/1.0 200 OK\r\n\r\nshort\n" + QByteArray(100'000, 'x') + "\r\nend"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 100011 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 100011 bytes",
     "\r\nshort\n" + CutLine + "\r\nend"},
    {"page_view_cuts_a_long_header_line",
     {"HTTP/1.0 200 OK\r\nA: 1\r\n" + QByteArray(500'000, 'x') + "\r\nB: 2\r\n\r\nbody"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 4 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 4 bytes",
     "A: 1\r\n" + CutLine + "\r\nB: 2\r\n\r\nbody"},
    // Past what the view reads of the headers: the rest is left off, and the
    // empty line still comes before the page.
    {"page_view_leaves_off_the_headers_after_a_huge_line",
     {"HTTP/1.0 200 OK\r\nA: 1\r\n" + QByteArray(5'000'000, 'x') + "\r\nB: 2\r\n\r\nbody"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 4 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 4 bytes",
     "A: 1\r\n" + CutLine + "\r\n\r\nbody"},
    {"headers_and_page_share_the_page_view_limit",
     {"HTTP/1.0 200 OK\r\n" + ManyHeaders + "\r\nbody"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 4 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 4 bytes",
     QString::fromLatin1(ManyHeaders.left(KeepAlive::MaxPageViewBytes)) + "\r\n\r\n"},
    {"utf8_page",
     {"HTTP/1.0 200 OK\r\n\r\ncaf\xC3\xA9"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 5 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 5 bytes",
     QStringLiteral(u"\r\ncaf\u00E9")},
    {"latin1_page",
     {"HTTP/1.0 200 OK\r\n\r\ncaf\xE9"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 4 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 4 bytes",
     QStringLiteral(u"\r\ncaf\u00E9")},
    {"not_found_by_tick",
     {"HTTP/1.0 404 Not Found\r\n\r\nmissing"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 7 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 7 bytes",
     "\r\nmissing"},
    {"not_found_by_test_button",
     {"HTTP/1.0 404 Not Found\r\n\r\nmissing"},
     Starter::TestButton,
     {"TS - Exception 151: 404 Not Found", "TS - Disconnected: OK", "TS - Received: 7 bytes",
      "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: 404 Not Found",
     "\r\nmissing"},
    // A line break or a control character in the status line stays in the
    // one line of its event.
    {"control_characters_in_the_reason_by_test_button",
     {"HTTP/1.0 404 Not\rFound\x1B[2J\xE2\x80\xA8\r\n\r\nmissing"},
     Starter::TestButton,
     {QStringLiteral(u"TS - Exception 151: 404 Not\u240DFound\u241B[2J\uFFFD"),
      "TS - Disconnected: OK", "TS - Received: 7 bytes", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: 404 Not\u240DFound\u241B[2J\uFFFD",
     "\r\nmissing"},
    // Nor can a character that turns or hides text disguise what the server
    // sent, in the reason or in the page view: each shows as its code, and a
    // zero character in a header line as the log shows it.
    {"direction_and_invisible_characters_by_test_button",
     {bytes("HTTP/1.0 500 Bad \xE2\x80\xAEgnp.exe\r\nX-Name: a\0b\xE2\x80\x8B"
            "c\r\n\r\nsee \xE2\x81\xA7txt.exe\xE2\x81\xA9 \xEF\xBB\xBF!")},
     Starter::TestButton,
     {"TS - Exception 151: 500 Bad <U+202E>gnp.exe", "TS - Disconnected: OK",
      "TS - Received: 22 bytes", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: 500 Bad <U+202E>gnp.exe",
     QStringLiteral(u"X-Name: a\u2400b<U+200B>c\r\n\r\nsee <U+2067>txt.exe<U+2069> <U+FEFF>!")},
    {"interim_replies_then_the_page_by_test_button",
     {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
      "HTTP/1.1 200 OK\r\nServer: t\r\n\r\nhello"},
     Starter::TestButton,
     {"TS - Disconnected: OK", "TS - Received: 5 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 5 bytes",
     "Server: t\r\n\r\nhello"},
    {"unasked_switching_protocols_by_test_button",
     {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nframes"},
     Starter::TestButton,
     {"TS - Exception 151: 101 Switching Protocols", "TS - Disconnected: OK",
      "TS - Received: 6 bytes", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: 101 Switching Protocols",
     "Upgrade: websocket\r\n\r\nframes"},
    // What came is shown and counted; the tick's fetch fails silently.
    {"no_status_line_by_tick",
     {"<td> 2 items</td>"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 17 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 17 bytes",
     "\r\n<td> 2 items</td>"},
    {"no_status_line_by_test_button",
     {"<html><p>200 OK</p></html>\r\n"},
     Starter::TestButton,
     {"TS - Exception 151: No HTTP status line in the response.", "TS - Disconnected: OK",
      "TS - Received: 28 bytes", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: No HTTP status line in the response.",
     "\r\n<html><p>200 OK</p></html>\r\n"},
    {"redirect_by_tick",
     {"HTTP/1.0 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\n\r\n"},
     Starter::Tick,
     {"TS - Disconnected: OK", "TS - Received: 0 bytes", "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 0 bytes",
     "Location: http://127.0.0.1:1/\r\n\r\n"},
    {"redirect_by_test_button",
     {"HTTP/1.0 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\n\r\n"},
     Starter::TestButton,
     {"TS - Exception 151: 301 Moved Permanently", "TS - Disconnected: OK",
      "TS - Received: 0 bytes", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 151: 301 Moved Permanently",
     "Location: http://127.0.0.1:1/\r\n\r\n"},
    {"reset_mid_body",
     {"HTTP/1.0 200 OK\r\nContent-Length: 9000\r\n\r\n" + Partial1000, ServerScript::End::Reset},
     Starter::Tick,
     {"TS - Disconnected: [10054] Connection reset by peer", "TS - Received: 1000 bytes",
      "TS - Connected: OK"},
     KeepAliveState::On,
     "TS - Received: 1000 bytes",
     "Content-Length: 9000\r\n\r\n" + QString::fromLatin1(Partial1000)},
    {"time_limit_by_tick",
     trickling("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(100'000, 't')),
     Starter::Tick,
     {"TS - Disconnected: Timeout.", "TS - Connected: OK"},
     KeepAliveState::On,
     "",
     "",
     300},
    {"time_limit_by_test_button",
     trickling("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(100'000, 't')),
     Starter::TestButton,
     {"TS - Exception 301: Timeout.", "TS - Disconnected: Timeout.", "TS - Connected: OK"},
     KeepAliveState::Error,
     "TS - Exception 301: Timeout.",
     "",
     300},
};

class KeepAliveFetch : public ::testing::TestWithParam<FetchCase> {};

// Runs one row from an idle rig to Finished. The recorder is connected after the keep-alive
// handler, so the view is up to date when the wait returns.
TEST_P(KeepAliveFetch, ShowsItsCourse)
{
    const FetchCase& c = GetParam();
    // Declared before the rig, so the server outlives the client that is connected to it.
    LoopbackServer server(c.script);
    KeepAliveRig rig(c.timeoutMs);
    rig.view.checked = true;
    // Gives the view a known start: the first entry in icons, and the tip that rows with an empty
    // tip expect to find unchanged.
    rig.keepAlive.ShowSwitchState();
    rig.view.editWeb = server.url(QStringLiteral("/keep"));
    // A leftover page, so that the rows expecting an empty view prove that it was cleared and not
    // merely never written.
    rig.view.dataWeb = QStringLiteral("the previous page");

    start(rig, c.starter);
    // No event loop has run since the start, so a line here would mean that the fetch did its work
    // inside the call.
    EXPECT_TRUE(rig.view.log.isEmpty()) << "the fetch runs beside its caller";
    ASSERT_TRUE(rig.recorder.waitFinished());

    EXPECT_EQ(rig.view.log, c.log);
    EXPECT_EQ(rig.view.icon(), c.icon);
    // An empty tip in the row stands for the text set by ShowSwitchState: a fetch that hits its
    // time limit by tick logs no received line and leaves the tip alone.
    EXPECT_EQ(rig.view.tip.toStdString(), *c.tip ? c.tip : "Tevrin - Enable");
    EXPECT_EQ(rig.view.dataWeb, c.dataWeb);
    // Entry 0 is the switch's own icon from ShowSwitchState, so the fetch's first icon is entry 1.
    EXPECT_EQ(rig.view.icons.at(1), KeepAliveState::Fetching) << "connecting shows it first";
    // One start makes one connection: neither an error status nor a reset leads to a second try.
    EXPECT_EQ(server.connections(), 1);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, KeepAliveFetch, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeepAliveRefused, LogsOneLineAndLeavesIcon2)
{
    struct Case {
        Starter starter;
        QStringList log;
        KeepAliveState icon;
        const char* tip;
    };
    const Case cases[] = {
        {Starter::Tick,
         {"TS - Connected: [10061] Connection refused"},
         KeepAliveState::Fetching,
         "Tevrin - Enable"},
        {Starter::TestButton,
         {"TS - Exception 10061: [10061] Connection refused",
          "TS - Connected: [10061] Connection refused"},
         KeepAliveState::Error,
         "TS - Exception 10061: [10061] Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - &cases[0]));
        KeepAliveRig rig;
        rig.view.checked = true;
        rig.keepAlive.ShowSwitchState();
        rig.view.editWeb = QStringLiteral("http://127.0.0.1:%1/").arg(refusingPort());
        rig.view.dataWeb = QStringLiteral("the previous page");
        start(rig, c.starter);
        ASSERT_TRUE(rig.recorder.waitFinished());
        EXPECT_EQ(rig.view.log, c.log);
        EXPECT_EQ(rig.view.icon(), c.icon);
        EXPECT_EQ(rig.view.tip.toStdString(), c.tip);
        EXPECT_EQ(rig.view.dataWeb, QString());
    }
}

TEST(KeepAliveError, ABodyPastTheLimitIsReportedOnTheTrayAndInTheLog)
{
    LoopbackServer server(
        {"HTTP/1.0 200 OK\r\n\r\n" + QByteArray(HttpClient::MaxTransferredData + 1, 'z')});
    KeepAliveRig rig;
    rig.view.editWeb = server.url();
    rig.keepAlive.StartKeepAliveFetch(true);
    ASSERT_TRUE(rig.recorder.waitFinished());
    EXPECT_EQ(rig.view.log, (QStringList{"TS - Disconnected: OK", "TS - Received: 67108865 bytes",
                                         "TS - Error: Error appending to TransferredData.",
                                         "TS - Connected: OK"}));
    EXPECT_EQ(rig.view.icons,
              (std::vector<KeepAliveState>{KeepAliveState::Fetching, KeepAliveState::Error,
                                           KeepAliveState::On}));
    EXPECT_EQ(rig.view.tip, "TS - Received: 67108865 bytes");
    EXPECT_EQ(rig.http.TransferredData().size(), KeepAlive::KeptPageBytes);
}

TEST(KeepAliveError, AHandlerThatThrowsReachesTheHookAndTheFetchGoesOn)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody"});
    KeepAliveRig rig;
    rig.view.editWeb = server.url();
    rig.view.onSetDataWeb = [] { throw Error("view broke"); };
    rig.keepAlive.StartKeepAliveFetch(true);
    ASSERT_TRUE(rig.recorder.waitFinished());
    EXPECT_EQ(rig.view.log, (QStringList{"TS - Disconnected: OK", "TS - Exception view broke",
                                         "TS - Exception view broke", "TS - Connected: OK"}));
}

// The Test button does not depend on the switch and does not turn it on. Afterwards the icon shows
// On from the fetch while the mark and the caption still say that the switch is off, so the icon
// alone does not tell the switch's state.
TEST(KeepAliveTestButton, FetchesWhileTheSwitchIsOff)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nabc"});
    KeepAliveRig rig;
    rig.view.checked = false;
    // Writes the caption "Enable" that the last check expects to find untouched.
    rig.keepAlive.ShowSwitchState();
    rig.view.editWeb = server.url();
    rig.keepAlive.ButtonTestClick();
    ASSERT_TRUE(rig.recorder.waitFinished());
    EXPECT_EQ(rig.view.icon(), KeepAliveState::On);
    EXPECT_EQ(rig.view.tip, "TS - Received: 3 bytes");
    EXPECT_FALSE(rig.view.checked);
    EXPECT_EQ(rig.view.caption, "Enable");
}

// The tick's fetches are counted when accepted, marked on the window's
// newest second, and what each moved on the line (its request and the whole
// reply) is told when it is over, ok or not; the Test button's are the
// user's own and are neither counted nor marked.
TEST(KeepAliveSpending, TheTicksFetchesAreCountedWithWhatTheyMoved)
{
    struct Row {
        const char* what;
        Starter starter;
        QByteArray reply;
        const char* outcome; // "" for none counted
    };
    const Row rows[] = {
        {"tick, ok", Starter::Tick, "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nhello", "ok"},
        {"tick, not found", Starter::Tick, "HTTP/1.0 404 Not Found\r\n\r\nno", "151"},
        {"test button", Starter::TestButton, "HTTP/1.0 200 OK\r\n\r\nhello", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LoopbackServer server({row.reply});
        KeepAliveRig rig;
        rig.view.checked = true;
        rig.view.editWeb = server.url(QStringLiteral("/keep"));
        rig.traffic.PushSample(10);
        rig.traffic.PushSample(20);
        start(rig, row.starter);
        ASSERT_TRUE(rig.recorder.waitFinished());
        ASSERT_EQ(server.connections(), 1);
        if (*row.outcome == '\0') {
            EXPECT_TRUE(rig.view.counted.isEmpty());
            EXPECT_TRUE(rig.traffic.fetchMarks().empty());
            continue;
        }
        const qsizetype moved = server.requests().first().size() + row.reply.size();
        EXPECT_EQ(
            rig.view.counted,
            (QStringList{"started", QStringLiteral("finished %1 %2").arg(row.outcome).arg(moved)}));
        EXPECT_EQ(rig.traffic.fetchMarks(), std::vector<std::int64_t>{1});
    }
}

// A fetch the switch cuts short is told as interrupted, with what it moved.
TEST(KeepAliveSpending, AFetchTheSwitchCutsShortIsToldAsInterrupted)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nheld", ServerScript::End::Hold});
    KeepAliveRig rig;
    rig.view.checked = true;
    rig.view.editWeb = server.url();
    rig.traffic.PushSample(1);
    rig.keepAlive.StartKeepAliveFetch(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.requestComplete() && rig.http.ReceivedBytes() > 0; }, 60'000));
    rig.keepAlive.MenuTevrinClick(); // off
    ASSERT_TRUE(rig.recorder.waitFinished());
    ASSERT_EQ(rig.view.counted.size(), 2);
    EXPECT_TRUE(rig.view.counted[1].startsWith("finished 301 interrupted "))
        << rig.view.counted[1].toStdString();
    EXPECT_TRUE(rig.traffic.fetchMarks().empty()) << "the switch emptied the window";
}

// At close the settings are saved before the event loop runs again: the
// tick's fetch is counted finished, with its bytes, before InterruptAtClose
// returns, and its later finish counts nothing again.
TEST(KeepAliveSpending, AFetchCutShortAtCloseIsToldBeforeTheSave)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nheld", ServerScript::End::Hold});
    KeepAliveRig rig;
    rig.view.checked = true;
    rig.view.editWeb = server.url();
    rig.keepAlive.StartKeepAliveFetch(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.requestComplete() && rig.http.ReceivedBytes() > 0; }, 60'000));
    const std::int64_t moved = rig.http.SentBytes() + rig.http.ReceivedBytes();
    rig.keepAlive.InterruptAtClose();
    const QStringList told = {QStringLiteral("started"),
                              QStringLiteral("finished 301 interrupted %1").arg(moved)};
    EXPECT_EQ(rig.view.counted, told) << "told before the event loop runs";
    ASSERT_TRUE(rig.recorder.waitFinished());
    EXPECT_EQ(rig.view.counted, told) << "the later finish counts nothing again";
}

} // namespace
} // namespace tevrin::test
