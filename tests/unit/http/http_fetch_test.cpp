// Whole fetches against a scripted server on loopback: what goes on the
// wire, the course of the events and what the fetch leaves behind.
#include "platform/linux/net/ip_address.h"
#include "platform/linux/net/linux_http_client.h"
#include "unit/http/fetch_recorder.h"
#include "unit/http/loopback_server.h"
#include "unit/http/qt_printers.h"

#include <QRandomGenerator>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

const QStringList SuccessCourse = {
    "OnConnected(0,OK) C",
    "OnEndTransfer(1)",
    "OnDisconnected(0,OK)",
    "Finished(ok)",
};

QStringList courseEndingIn(const QString& finished,
                           const QString& disconnected = "OnDisconnected(0,OK)")
{
    return {"OnConnected(0,OK) C", "OnEndTransfer(1)", disconnected, finished};
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20240501);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

QByteArray allByteValuesRepeated(int times)
{
    QByteArray bytes;
    for (int t = 0; t < times; ++t)
        for (int i = 0; i < 256; ++i)
            bytes += static_cast<char>(i);
    return bytes;
}

struct FetchCase {
    const char* name;
    ServerScript script;
    QStringList course;
    const char* headers;
    QByteArray body;
};

void PrintTo(const FetchCase& c, std::ostream* os)
{
    *os << c.name;
}

const QByteArray BinaryBody = allByteValuesRepeated(20);
const QByteArray LargeBody = randomBytes(3 * 1024 * 1024 + 17);
const QByteArray PartialBody = randomBytes(1000);

const FetchCase FetchCases[] = {
    {"ok_with_length",
     {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello"},
     SuccessCourse,
     "Content-Length: 5\r\nContent-Type: text/plain\r\n",
     "hello"},
    {"no_content_length",
     {"HTTP/1.1 200 OK\r\nServer: test\r\n\r\nread until the server closes"},
     SuccessCourse,
     "Server: test\r\n",
     "read until the server closes"},
    {"bare_line_feeds",
     {"HTTP/1.0 200 OK\nA: 1\n\nbody\r\n"},
     SuccessCourse,
     "A: 1\r\n",
     "body\r\n"},
    {"every_byte_value_past_4096",
     {"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + BinaryBody},
     SuccessCourse,
     "Content-Type: application/octet-stream\r\n",
     BinaryBody},
    {"large_body_over_many_reads",
     {"HTTP/1.0 200 OK\r\n\r\n" + LargeBody},
     SuccessCourse,
     "",
     LargeBody},
    {"not_found",
     {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<p>not here</p>"},
     courseEndingIn("Finished(151,404 Not Found)"),
     "Content-Type: text/html\r\n",
     "<p>not here</p>"},
    {"server_error",
     {"HTTP/1.1 503 Service Unavailable\r\n\r\n"},
     courseEndingIn("Finished(151,503 Service Unavailable)"),
     "",
     ""},
    {"interim_replies_are_passed_over",
     {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n"
      "HTTP/1.1 200 OK\r\nServer: test\r\n\r\nthe page"},
     SuccessCourse,
     "Server: test\r\n",
     "the page"},
    {"interim_reply_then_not_found",
     {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\nno"},
     courseEndingIn("Finished(151,404 Not Found)"),
     "",
     "no"},
    {"unasked_switching_protocols_is_final",
     {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nframes"},
     courseEndingIn("Finished(151,101 Switching Protocols)"),
     "Upgrade: websocket\r\n",
     "frames"},
    {"interim_reply_and_then_nothing",
     {"HTTP/1.1 100 Continue\r\n\r\n"},
     courseEndingIn("Finished(151,No HTTP status line in the response.)"),
     "",
     ""},
    {"no_status_line",
     {"<td> 2 items</td>"},
     courseEndingIn("Finished(151,No HTTP status line in the response.)"),
     "",
     "<td> 2 items</td>"},
    {"http09_style_page",
     {"<html>\r\n<p>200 OK</p>\r\n\r\n</html>\r\n"},
     courseEndingIn("Finished(151,No HTTP status line in the response.)"),
     "",
     "<html>\r\n<p>200 OK</p>\r\n\r\n</html>\r\n"},
    {"any_2xx_succeeds", {"HTTP/1.0 299 Odd But Fine\r\n\r\nx"}, SuccessCourse, "", "x"},
    {"closed_without_a_reply",
     {""},
     courseEndingIn("Finished(151,No HTTP status line in the response.)"),
     "",
     ""},
    {"closed_inside_the_headers",
     {"HTTP/1.0 200 OK\r\nX-Cut: yes"},
     SuccessCourse,
     "X-Cut: yes\r\n",
     ""},
    {"reset_mid_body",
     {"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + PartialBody, ServerScript::End::Reset},
     courseEndingIn("Finished(ok)", "OnDisconnected(10054,[10054] Connection reset by peer)"),
     "Content-Length: 5000\r\n",
     PartialBody},
};

class Fetch : public ::testing::TestWithParam<FetchCase> {};

TEST_P(Fetch, RunsItsCourseAndKeepsHeadersAndBody)
{
    const FetchCase& c = GetParam();
    LoopbackServer server(c.script);
    LinuxHttpClient client;
    FetchRecorder recorder(client);

    client.Get(server.address(QStringLiteral("/page")));
    EXPECT_TRUE(client.Busy());
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(recorder.events.isEmpty()) << "no event runs inside Get()";
    ASSERT_TRUE(recorder.waitFinished());

    EXPECT_EQ(recorder.events, c.course);
    EXPECT_FALSE(recorder.busyAtFinished);
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.ReceivedHeaders(), c.headers);
    EXPECT_EQ(bytesOf(client.TransferredData()), c.body);
    EXPECT_EQ(client.TransferredDataLength(), c.body.size());
    ASSERT_EQ(server.connections(), 1);
    // What the line carried: the exact request, and the whole reply with its
    // status line and headers.
    EXPECT_EQ(client.SentBytes(), server.requests().first().size());
    EXPECT_EQ(client.ReceivedBytes(), c.script.response.size());
}

INSTANTIATE_TEST_SUITE_P(Scripts, Fetch, ::testing::ValuesIn(FetchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FetchRequest, OnTheWireIsExactlyTheGetLineAndThreeHeaders)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\n"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(QStringLiteral("http://someone:secret@127.0.0.1:%1/a b/c?d=e f#fragment")
                   .arg(server.port())
                   .toStdString());
    ASSERT_TRUE(recorder.waitFinished());
    ASSERT_EQ(server.connections(), 1);
    const QByteArray expected =
        "GET /a%20b/c?d=e%20f HTTP/1.0\r\n"
        "Host: 127.0.0.1:" +
        QByteArray::number(server.port()) +
        "\r\n"
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* \r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)\r\n"
        "\r\n";
    EXPECT_EQ(server.requests().first(), expected);
}

TEST(FetchRequest, LeavesOutAnEmptyHeaderAndFollowsChangedSettings)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\n"});
    LinuxHttpClient client;
    client.Accept.clear();
    client.UserAgent = "Probe/1";
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    ASSERT_EQ(server.connections(), 1);
    EXPECT_EQ(server.requests().first(),
              "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
                  "\r\nUser-Agent: Probe/1\r\n\r\n");
}

// Sets environment variables for one test and puts them back.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~ScopedEnv()
    {
        for (const Saved& s : saved_)
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

TEST(FetchRequest, GoesStraightToTheServerWhateverProxyTheEnvironmentNames)
{
    LoopbackServer proxy({"HTTP/1.0 200 OK\r\n\r\nfrom the proxy"});
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nfrom the server"});
    const QByteArray proxyUrl = proxy.url().toUtf8();
    ScopedEnv env({{"http_proxy", proxyUrl},
                   {"HTTP_PROXY", proxyUrl},
                   {"all_proxy", proxyUrl},
                   {"ALL_PROXY", proxyUrl},
                   {"no_proxy", ""}});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, SuccessCourse);
    EXPECT_EQ(client.TransferredData(), "from the server");
    EXPECT_EQ(proxy.connections(), 0);
}

TEST(FetchRequest, ARedirectIsNeverFollowed)
{
    LoopbackServer target({"HTTP/1.0 200 OK\r\n\r\nmoved here"});
    LoopbackServer server(
        {"HTTP/1.0 302 Found\r\nLocation: " + target.url().toUtf8() + "\r\n\r\n"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, courseEndingIn("Finished(151,302 Found)"));
    EXPECT_EQ(client.ReceivedHeaders(), "Location: " + target.address() + "\r\n");
    EXPECT_EQ(target.connections(), 0);
}

TEST(FetchLookup, AHostNameIsLookedUpByTheSystem)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nlocal"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(QStringLiteral("http://localhost:%1/").arg(server.port()).toStdString());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, SuccessCourse);
    ASSERT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.requests().first().contains(
        "\r\nHost: localhost:" + QByteArray::number(server.port()) + "\r\n"));
}

TEST(FetchLookup, TriesEachAddressInTurn)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nsecond address"});
    LinuxHttpClient client;
    // Nothing listens on 127.0.0.2, so the first address is refused.
    client.setResolver([](const std::string&) {
        return LookupResult{0, {ipAddressFromText("127.0.0.2"), ipAddressFromText("127.0.0.1")}};
    });
    FetchRecorder recorder(client);
    client.Get(QStringLiteral("http://two.example:%1/").arg(server.port()).toStdString());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, SuccessCourse);
    EXPECT_EQ(client.TransferredData(), "second address");
    ASSERT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.requests().first().contains(
        "\r\nHost: two.example:" + QByteArray::number(server.port()) + "\r\n"));
}

struct LookupFailureCase {
    const char* name;
    LookupResult result;
    const char* finished;
};

void PrintTo(const LookupFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FetchLookupFailure : public ::testing::TestWithParam<LookupFailureCase> {};

TEST_P(FetchLookupFailure, FailsWithTheCodeAndNoEvent)
{
    LinuxHttpClient client;
    const LookupResult result = GetParam().result;
    client.setResolver([result](const std::string&) { return result; });
    FetchRecorder recorder(client);
    client.Get("http://no-such-host.example/");
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, QStringList{QString::fromUtf8(GetParam().finished)});
}

INSTANTIATE_TEST_SUITE_P(
    Results, FetchLookupFailure,
    ::testing::Values(
        LookupFailureCase{"not_found", {11001, {}}, "Finished(11001,[11001] Host not found)"},
        LookupFailureCase{
            "try_again", {11002, {}}, "Finished(11002,[11002] Non-authoritative host not found)"},
        LookupFailureCase{"no_address",
                          {0, {}},
                          "Finished(11004,[11004] Valid name, no data record of requested type)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FetchConnect, ARefusedConnectionRunsOnlyOnConnectedWithTheError)
{
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(refusingPort()).toStdString());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, (QStringList{"OnConnected(10061,[10061] Connection refused)",
                                            "Finished(10061,[10061] Connection refused)"}));
    EXPECT_TRUE(client.TransferredData().empty());
}

TEST(FetchConnect, AnIpv6LiteralIsConnectedToDirectly)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    const quint16 port = probe.serverPort();
    probe.close();
    // With a zone too, which a URL carries percent-encoded ("%25").
    for (const char* host : {"[::1]", "[::1%251]"}) {
        LinuxHttpClient client;
        client.setResolver([](const std::string& name) -> LookupResult {
            ADD_FAILURE() << "looked up " << name;
            return {11001, {}};
        });
        FetchRecorder recorder(client);
        client.Get(
            QStringLiteral("http://%1:%2/").arg(QLatin1String(host)).arg(port).toStdString());
        ASSERT_TRUE(recorder.waitFinished()) << host;
        EXPECT_EQ(recorder.events.last(), "Finished(10061,[10061] Connection refused)") << host;
    }
    // A zone by name: the interface is found, and nothing is looked up.
    LinuxHttpClient client;
    client.setResolver([](const std::string& name) -> LookupResult {
        ADD_FAILURE() << "looked up " << name;
        return {11001, {}};
    });
    FetchRecorder recorder(client);
    client.Get(QStringLiteral("http://[fe80::1%25lo]:%1/").arg(port).toStdString());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_TRUE(recorder.events.last().startsWith(QStringLiteral("Finished(100")))
        << recorder.events.last().toStdString();
}

TEST(FetchAgain, ASecondFetchStartsAfreshAfterTheFirst)
{
    LoopbackServer server({"HTTP/1.0 404 Not Found\r\nFirst: 1\r\n\r\nfirst body"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    server.setScript({"HTTP/1.0 200 OK\r\nSecond: 2\r\n\r\n2"});
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished(2));
    EXPECT_EQ(recorder.events.mid(4), SuccessCourse);
    EXPECT_EQ(client.ReceivedHeaders(), "Second: 2\r\n");
    EXPECT_EQ(client.TransferredData(), "2");
    ASSERT_EQ(server.connections(), 2);
    EXPECT_EQ(client.SentBytes(), server.requests().at(1).size());
    EXPECT_EQ(client.ReceivedBytes(), QByteArray("HTTP/1.0 200 OK\r\nSecond: 2\r\n\r\n2").size());
}

TEST(FetchAgain, AFinishedHandlerMayStartTheNextFetch)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nx"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    int started = 0;
    recorder.thenFinished = [&] {
        if (started++ == 0)
            client.Get(server.address());
    };
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished(2));
    EXPECT_EQ(recorder.events, SuccessCourse + SuccessCourse);
    EXPECT_EQ(server.connections(), 2);
}

} // namespace
} // namespace tevrin::test
