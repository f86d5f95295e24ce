// Refused starts, interrupts, the time limit and the body limit.
#include "platform/linux/net/linux_http_client.h"
#include "unit/http/fetch_recorder.h"
#include "unit/http/loopback_server.h"
#include "unit/http/qt_printers.h"

#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

// Expects fn to throw an HttpError with the given message.
template <typename Fn> void expectHttpError(Fn fn, const std::string& message)
{
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const HttpError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

struct AddressCase {
    const char* url;
    const char* message;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << "\"" << c.url << "\"";
}

class RefusedAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RefusedAddress, FailsAtOnceWithoutAnyEvent)
{
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    expectHttpError([&] { client.Get(GetParam().url); }, GetParam().message);
    EXPECT_FALSE(client.Busy());
    QTest::qWait(0);
    EXPECT_TRUE(recorder.events.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedAddress,
    ::testing::Values(AddressCase{"", "152: No server specified in URL"},
                      AddressCase{"http://", "152: No server specified in URL"},
                      AddressCase{"http:///page", "152: No server specified in URL"},
                      AddressCase{"www.example.com", "152: No server specified in URL"},
                      AddressCase{"/just/a/path", "152: No server specified in URL"},
                      AddressCase{"http://example.com:99999/", "152: No server specified in URL"},
                      AddressCase{"mailto:someone@example.com", "152: No server specified in URL"},
                      AddressCase{"ftp://example.com/", "153: Specified URLScheme is invalid."},
                      AddressCase{"https://example.com/", "153: Specified URLScheme is invalid."},
                      AddressCase{"gopher://example.com/", "153: Specified URLScheme is invalid."},
                      AddressCase{"//example.com/", "153: Specified URLScheme is invalid."}));

TEST(Busy, ASecondGetFailsWith143UntilFinishedHasBeenEmitted)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nfirst"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    QStringList busyAt;
    auto tryGet = [&](const QString& when) {
        try {
            client.Get(server.address(QStringLiteral("/second")));
            busyAt << when + QStringLiteral(": accepted");
        } catch (const HttpError& e) {
            busyAt << when + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    };
    recorder.thenEndTransfer = [&] { tryGet(QStringLiteral("end of transfer")); };
    recorder.thenDisconnected = [&] { tryGet(QStringLiteral("disconnected")); };

    client.Get(server.address());
    tryGet(QStringLiteral("opening"));
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(busyAt, (QStringList{"opening: 143: Busy performing current action.",
                                   "end of transfer: 143: Busy performing current action.",
                                   "disconnected: 143: Busy performing current action."}));
    EXPECT_EQ(client.TransferredData(), "first");
    EXPECT_EQ(server.connections(), 1);
}

TEST(Busy, ARefusedGetLeavesTheRunningFetchAlone)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\nX: 1\r\n\r\npartial", ServerScript::End::Hold});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.TransferredData() == "partial"; }, 60'000));
    expectHttpError([&] { client.Get(server.address()); }, "143: Busy performing current action.");
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.TransferredData(), "partial");
    EXPECT_EQ(client.ReceivedHeaders(), "X: 1\r\n");
    client.Interrupt();
    ASSERT_TRUE(recorder.waitFinished());
}

TEST(Interrupt, WithAnOpenConnectionEndsItInsideTheCallAndFailsFromTheLoop)
{
    LoopbackServer server(
        {"HTTP/1.0 200 OK\r\nX: 1\r\n\r\nwhat had arrived", ServerScript::End::Hold});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client.TransferredData() == "what had arrived"; }, 60'000));

    client.Interrupt();
    recorder.mark(QStringLiteral("Interrupt returned"));
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(client.Busy());
    expectHttpError([&] { client.Get(server.address()); }, "143: Busy performing current action.");
    ASSERT_TRUE(recorder.waitFinished());

    EXPECT_EQ(recorder.events,
              (QStringList{"OnConnected(0,OK) C", "OnEndTransfer(1)", "OnDisconnected(0,OK)",
                           "Interrupt returned", "Finished(301,Interrupted)"}));
    EXPECT_EQ(client.TransferredData(), "what had arrived");
    EXPECT_EQ(client.ReceivedHeaders(), "X: 1\r\n");
    EXPECT_FALSE(client.Busy());
}

TEST(Interrupt, FromTheConnectedHandlerRunsTheEndingEventsAtOnce)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody", ServerScript::End::Hold});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    recorder.thenConnected = [&] { client.Interrupt(); };
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, (QStringList{"OnConnected(0,OK) C", "OnEndTransfer(1)",
                                            "OnDisconnected(0,OK)", "Finished(301,Interrupted)"}));
}

TEST(Interrupt, DuringTheEndingEventsTurnsTheOutcomeIntoInterrupted)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    recorder.thenEndTransfer = [&] { client.Interrupt(); };
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, (QStringList{"OnConnected(0,OK) C", "OnEndTransfer(1)",
                                            "OnDisconnected(0,OK)", "Finished(301,Interrupted)"}));
    EXPECT_EQ(recorder.finishedCount, 1);
}

TEST(Interrupt, BeforeTheConnectionIsOpenRunsNoEvent)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody"});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    client.Interrupt();
    recorder.mark(QStringLiteral("Interrupt returned"));
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, (QStringList{"Interrupt returned", "Finished(301,Interrupted)"}));
    QTest::qWait(0);
    EXPECT_EQ(server.connections(), 0);
}

TEST(Interrupt, EndsAFetchStuckInItsNameLookup)
{
    BlockingResolver lookup;
    LinuxHttpClient client;
    client.setResolver(lookup.resolver());
    FetchRecorder recorder(client);
    client.Get("http://stuck.example/");
    ASSERT_TRUE(lookup.waitEntered());
    client.Interrupt();
    recorder.mark(QStringLiteral("Interrupt returned"));
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(lookup.hosts(), QStringList{"stuck.example"});

    // The lookup's late answer must not disturb the next fetch.
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nnext"});
    client.Get(server.address());
    lookup.release();
    ASSERT_TRUE(recorder.waitFinished(2));
    EXPECT_EQ(recorder.events,
              (QStringList{"Interrupt returned", "Finished(301,Interrupted)", "OnConnected(0,OK) C",
                           "OnEndTransfer(1)", "OnDisconnected(0,OK)", "Finished(ok)"}));
}

TEST(Interrupt, WithoutAFetchDoesNothing)
{
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Interrupt();
    QTest::qWait(0);
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_FALSE(client.Busy());
}

TEST(Interrupt, TwiceFinishesOnce)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody", ServerScript::End::Hold});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Connected(); }, 60'000));
    client.Interrupt();
    client.Interrupt();
    ASSERT_TRUE(recorder.waitFinished());
    QTest::qWait(0);
    EXPECT_EQ(recorder.finishedCount, 1);
    EXPECT_EQ(recorder.events.count(QStringLiteral("OnDisconnected(0,OK)")), 1);
}

TEST(TimeLimit, RunsOutOnAPageThatKeepsTrickling)
{
    // Data keeps arriving every few milliseconds; the limit is not extended.
    ServerScript trickle{"HTTP/1.0 200 OK\r\n\r\n" + QByteArray(100'000, 'x')};
    trickle.trickleMs = 5;
    LoopbackServer server(trickle);
    LinuxHttpClient client(300);
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, (QStringList{"OnConnected(0,OK) C", "OnDisconnected(301,Timeout.)",
                                            "Finished(301,Timeout.)"}));
    EXPECT_FALSE(client.Connected());
}

TEST(TimeLimit, RunsOutDuringALookupWithoutAnEvent)
{
    BlockingResolver lookup;
    LinuxHttpClient client(50);
    client.setResolver(lookup.resolver());
    FetchRecorder recorder(client);
    client.Get("http://stuck.example/");
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, QStringList{"Finished(301,Timeout.)"});
}

TEST(BodyLimit, KeepsTheFirst64MiBAndReportsTheRestOnce)
{
    const qsizetype size = HttpClient::MaxTransferredData + 300'000;
    QByteArray body(size, Qt::Uninitialized);
    char* bytes = body.data();
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) >> 12);
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\n" + body});
    LinuxHttpClient client;
    FetchRecorder recorder(client);
    client.Get(server.address());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(
        recorder.events,
        (QStringList{"OnConnected(0,OK) C", "OnError(10055,Error appending to TransferredData.) C",
                     "OnEndTransfer(1)", "OnDisconnected(0,OK)", "Finished(ok)"}));
    ASSERT_EQ(client.TransferredData().size(), HttpClient::MaxTransferredData);
    EXPECT_TRUE(bytesOf(client.TransferredData()) == body.left(HttpClient::MaxTransferredData));
    EXPECT_EQ(client.TransferredDataLength(), size);
}

// Held only as far as its reader looks, a page is still counted whole, and
// only passing MaxTransferredData is an error.
TEST(BodyLimit, KeepsWhatIsAskedForAndCountsTheWholePage)
{
    QByteArray body(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31 >> 8);
    for (const QByteArray& length : {QByteArray(), QByteArray::number(body.size())}) {
        SCOPED_TRACE(length.isEmpty() ? "no length" : "announced");
        QByteArray head = "HTTP/1.0 200 OK\r\n";
        if (!length.isEmpty())
            head += "Content-Length: " + length + "\r\n";
        LoopbackServer server({head + "\r\n" + body});
        LinuxHttpClient client;
        client.KeptTransferredData = 1000;
        FetchRecorder recorder(client);
        client.Get(server.address());
        ASSERT_TRUE(recorder.waitFinished());
        EXPECT_EQ(recorder.events, (QStringList{"OnConnected(0,OK) C", "OnEndTransfer(1)",
                                                "OnDisconnected(0,OK)", "Finished(ok)"}));
        EXPECT_EQ(bytesOf(client.TransferredData()), body.left(1000));
        EXPECT_EQ(client.TransferredDataLength(), body.size());
        EXPECT_LT(client.TransferredData().capacity(), 64 * 1024);
    }
}

TEST(Destruction, DuringAFetchEmitsNothingMore)
{
    LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nbody", ServerScript::End::Hold});
    BlockingResolver lookup;
    QStringList events;
    {
        auto client = std::make_unique<LinuxHttpClient>();
        FetchRecorder recorder(*client);
        client->Get(server.address());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->Connected(); }, 60'000));
        client.reset();
        recorder.clientDestroyed();
        events = recorder.events;
    }
    {
        auto client = std::make_unique<LinuxHttpClient>();
        client->setResolver(lookup.resolver());
        client->Get("http://stuck.example/");
        ASSERT_TRUE(lookup.waitEntered());
        client.reset();
    }
    lookup.release();
    lookup.waitReturned(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, QStringList{"OnConnected(0,OK) C"});
}

} // namespace
} // namespace tevrin::test
