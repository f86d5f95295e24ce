// Whole fetches on the Windows ports against a loopback server of the
// test's own: a page, a refused connection, the time limit, a server that
// closes early.
#include "platform/windows/net/windows_http_client.h"
#include "support/http_event_recorder.h"
#include "unit/windows_net/message_pump.h"
#include "unit/windows_net/winsock_server.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

// The recorder as the client's listener, and the loop run until it finishes.
class Recorder : public HttpEventRecorder {
public:
    explicit Recorder(HttpClient& client) : HttpEventRecorder(client), client_(client)
    {
        client.setListener(this);
    }
    ~Recorder() override { client_.setListener(nullptr); }
    bool waitFinished()
    {
        return runUntil([&] { return finished > 0; });
    }

private:
    HttpClient& client_;
};

std::string bodyOf(const HttpClient& client)
{
    const ByteBuffer& body = client.TransferredData();
    return std::string(body.data(), static_cast<std::size_t>(body.size()));
}

const std::vector<std::string> SuccessCourse = {
    "OnConnected(0,OK) C",
    "OnEndTransfer(1)",
    "OnDisconnected(0,OK)",
    "Finished(ok)",
};

std::vector<std::string> courseEndingIn(const std::string& finished,
                                        const std::string& disconnected = "OnDisconnected(0,OK)")
{
    return {"OnConnected(0,OK) C", "OnEndTransfer(1)", disconnected, finished};
}

struct FetchCase {
    const char* name;
    ServerScript script;
    std::vector<std::string> course;
    const char* headers;
    std::string body;
};

const std::string LargeBody = [] {
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    unsigned value = 20240501;
    for (char& c : bytes) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 24);
    }
    return bytes;
}();

const FetchCase FetchCases[] = {
    {"page",
     {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello"},
     SuccessCourse,
     "Content-Length: 5\r\nContent-Type: text/plain\r\n",
     "hello"},
    {"large_page_over_many_reads",
     {"HTTP/1.0 200 OK\r\n\r\n" + LargeBody},
     SuccessCourse,
     "",
     LargeBody},
    {"not_found",
     {"HTTP/1.0 404 Not Found\r\n\r\n<p>not here</p>"},
     courseEndingIn("Finished(151,404 Not Found)"),
     "",
     "<p>not here</p>"},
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
};

class WindowsFetch : public ::testing::TestWithParam<FetchCase> {};

TEST_P(WindowsFetch, RunsItsCourseAndKeepsHeadersAndBody)
{
    const FetchCase& c = GetParam();
    WinsockServer server(c.script);
    WindowsHttpClient client;
    Recorder recorder(client);

    client.Get(server.url("/page"));
    EXPECT_TRUE(client.Busy());
    EXPECT_TRUE(recorder.events.empty()) << "no event runs inside Get()";
    ASSERT_TRUE(recorder.waitFinished());

    EXPECT_EQ(recorder.events, c.course);
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.ReceivedHeaders(), c.headers);
    EXPECT_EQ(bodyOf(client), c.body);
    EXPECT_EQ(client.TransferredDataLength(), static_cast<std::int64_t>(c.body.size()));
    EXPECT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Scripts, WindowsFetch, ::testing::ValuesIn(FetchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsFetchRequest, OnTheWireIsExactlyTheGetLineAndThreeHeaders)
{
    WinsockServer server({"HTTP/1.0 200 OK\r\n\r\n"});
    WindowsHttpClient client;
    Recorder recorder(client);
    client.Get("http://someone:secret@127.0.0.1:" + std::to_string(server.port()) +
               "/a b/c?d=e f#fragment");
    ASSERT_TRUE(recorder.waitFinished());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front(),
              "GET /a%20b/c?d=e%20f HTTP/1.0\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* \r\n"
                  "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)\r\n"
                  "\r\n");
}

TEST(WindowsFetchRequest, AHostNameIsLookedUpByTheSystem)
{
    WinsockServer server({"HTTP/1.0 200 OK\r\n\r\nlocal"});
    WindowsHttpClient client;
    Recorder recorder(client);
    client.Get("http://localhost:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, SuccessCourse);
    EXPECT_EQ(bodyOf(client), "local");
}

TEST(WindowsFetchConnect, ARefusedConnectionRunsOnlyOnConnectedWithItsCode)
{
    WindowsHttpClient client;
    Recorder recorder(client);
    client.Get("http://127.0.0.1:" + std::to_string(refusingPort()) + "/");
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"OnConnected(10061,[10061] Connection refused)",
                                        "Finished(10061,[10061] Connection refused)"}));
}

TEST(WindowsFetchConnect, ANameThatCannotExistFailsWithHostNotFound)
{
    WindowsHttpClient client;
    Recorder recorder(client);
    client.Get("http://no-such-host.invalid/");
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events, std::vector<std::string>{"Finished(11001,[11001] Host not found)"});
}

TEST(WindowsFetchTimeout, AServerThatNeverEndsIsCutOffAtTheTimeLimit)
{
    WinsockServer server({"HTTP/1.0 200 OK\r\n\r\nstill coming", ServerScript::End::Hold});
    WindowsHttpClient client(500);
    Recorder recorder(client);
    client.Get(server.url());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"OnConnected(0,OK) C", "OnDisconnected(301,Timeout.)",
                                        "Finished(301,Timeout.)"}));
    EXPECT_EQ(bodyOf(client), "still coming");
}

TEST(WindowsFetchAgain, ASecondFetchRunsOnTheSameClient)
{
    WinsockServer server({"HTTP/1.0 200 OK\r\n\r\nagain"});
    WindowsHttpClient client;
    Recorder recorder(client);
    client.Get(server.url());
    ASSERT_TRUE(recorder.waitFinished());
    recorder.finished = 0;
    client.Get(server.url());
    ASSERT_TRUE(recorder.waitFinished());
    EXPECT_EQ(recorder.events.size(), 2 * SuccessCourse.size());
    EXPECT_EQ(recorder.events.back(), "Finished(ok)");
    EXPECT_EQ(server.requests().size(), 2u);
}

} // namespace
} // namespace tevrin::test
