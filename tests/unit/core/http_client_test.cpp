// The client's course on stand-in ports, for what a real socket on loopback
// will not do on demand: a receive that fails mid-page, connection attempts
// that end later in failure, a send the socket takes only in parts.
#include "core/http/http_client.h"
#include "core/http/socket_errors.h"
#include "support/http_event_recorder.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin {
namespace {

// A socket that answers from a script; it is readable while a receive is
// scripted, and always writable.
class ScriptedSocket final : public TcpSocket {
public:
    // One result for each open(), from the front; with none left, an open connects at once.
    std::deque<OpenResult> opens;
    // How attempts left in progress turn out, one for each connectError(), with 0 for connected.
    // An empty queue also gives 0.
    std::deque<int> connectErrors;
    std::deque<Transfer> sends; // an empty script takes everything
    // Bytes and an error code. With code 0 the bytes are handed over, and an empty string then
    // reads as the peer's close: no bytes, no error. With another code the bytes are ignored and
    // the receive fails. An empty queue means nothing has come yet, not the end.
    std::deque<std::pair<std::string, int>> receives;
    std::string sent;
    // The address bytes of each attempt in order, failed ones included. TextLookup makes addresses
    // from text, so they compare as text.
    std::vector<std::string> openedTo;
    // Read by ManualLoop, which treats a closed socket as never ready.
    bool open_ = false;

    OpenResult open(const IpAddress& address, std::uint16_t) override
    {
        openedTo.emplace_back(reinterpret_cast<const char*>(address.data()), address.size());
        OpenResult result = opens.empty() ? OpenResult{Opened::Connected, 0} : opens.front();
        if (!opens.empty())
            opens.pop_front();
        // An attempt in progress counts as open, so that the loop finds the socket writable and
        // the client gets to ask for the outcome.
        open_ = result.state != Opened::Failed;
        return result;
    }
    int connectError() const override
    {
        const int code = connectErrors.empty() ? 0 : connectErrors.front();
        // The method is const in the interface, but the script has to advance. The cast is well
        // defined because no test makes a const ScriptedSocket.
        if (!connectErrors.empty())
            const_cast<ScriptedSocket*>(this)->connectErrors.pop_front();
        return code;
    }
    Transfer send(const char* data, std::size_t size) override
    {
        Transfer result{static_cast<std::ptrdiff_t>(size), 0};
        if (!sends.empty()) {
            result = sends.front();
            sends.pop_front();
            // A scripted count is a ceiling; without the cut, append would read past the end of
            // data. With an error the count is used as it stands, so such an entry must have 0
            // there: a negative one would become a huge size.
            if (result.error == 0)
                result.count = std::min<std::ptrdiff_t>(result.count, size);
        }
        sent.append(data, static_cast<std::size_t>(result.count));
        return result;
    }
    Transfer receive(char* data, std::size_t size) override
    {
        if (receives.empty())
            return {0, winsock::WouldBlock};
        auto& [bytes, error] = receives.front();
        if (error != 0) {
            // Copied first, because pop_front destroys the pair that error refers to.
            const int code = error;
            receives.pop_front();
            return {0, code};
        }
        // Hands out what fits and leaves the rest at the front for the next call. An empty string
        // copies nothing, is popped and gives {0, 0}.
        const std::size_t n = std::min(size, bytes.size());
        std::copy_n(bytes.data(), n, data);
        bytes.erase(0, n);
        if (bytes.empty())
            receives.pop_front();
        return {static_cast<std::ptrdiff_t>(n), 0};
    }
    void close() override { open_ = false; }
    // Any number will do, as ManualLoop ignores the handle and looks at the socket itself.
    SocketHandle handle() const override { return 7; }
};

// A loop the test turns by hand: posted work first, then ready watches.
class ManualLoop final : public EventLoop {
public:
    explicit ManualLoop(const ScriptedSocket& socket) : socket_(socket) {}

    // Only queues the work, which is how a test can tell that Get() reports nothing before the
    // loop turns.
    void post(std::function<void()> work) override { posted_.push_back(std::move(work)); }

    // run() does not fire timers, so no timeout ends a transfer in these tests.
    std::unique_ptr<Timer> timer(std::function<void()> fired) override
    {
        auto state = std::make_shared<TimerState>();
        state->fired = std::move(fired);
        timers_.push_back(state);
        return std::make_unique<ManualTimer>(state);
    }

    // The loop and the returned object share the state. Destroying the object only clears alive,
    // and run() removes the entry later, so a watch may be dropped even from its own callback.
    std::unique_ptr<Watch> watch(SocketHandle, Ready ready, std::function<void()> onReady) override
    {
        auto state = std::make_shared<WatchState>();
        state->ready = ready;
        state->onReady = std::move(onReady);
        watches_.push_back(state);
        return std::make_unique<ManualWatch>(state);
    }

    // Runs until nothing is posted and no watched socket is ready.
    void run()
    {
        // The cap makes a failed test of what would be a hang, such as a Write watch kept on a
        // socket that is always writable.
        for (int steps = 0; steps < 10'000; ++steps) {
            if (!posted_.empty()) {
                // Taken off the queue before it runs, since the work may post more.
                auto work = std::move(posted_.front());
                posted_.pop_front();
                work();
                continue;
            }
            // Swept before the search, so that no callback runs for a watch already destroyed.
            std::erase_if(watches_, [](const auto& w) { return !w->alive; });
            // One watch a turn, the oldest that is ready. Reading waits for a scripted receive, so
            // a test can run(), add receives and run() again to carry on the same transfer.
            const auto ready = std::find_if(watches_.begin(), watches_.end(), [&](const auto& w) {
                return socket_.open_ && (w->ready == Ready::Write || !socket_.receives.empty());
            });
            if (ready == watches_.end())
                return;
            // The copy keeps the state alive during the callback, which may destroy the watch or
            // add others and so invalidate the iterator.
            const std::shared_ptr<WatchState> watch = *ready;
            watch->onReady();
        }
        ADD_FAILURE() << "the loop never settles";
    }

private:
    struct TimerState {
        std::function<void()> fired;
        bool running = false;
    };
    struct ManualTimer final : Timer {
        explicit ManualTimer(std::shared_ptr<TimerState> s) : state(std::move(s)) {}
        ~ManualTimer() override { state->running = false; }
        void start(int) override { state->running = true; }
        void stop() override { state->running = false; }
        std::shared_ptr<TimerState> state;
    };
    struct WatchState {
        Ready ready = Ready::Read;
        std::function<void()> onReady;
        bool alive = true;
    };
    struct ManualWatch final : Watch {
        explicit ManualWatch(std::shared_ptr<WatchState> s) : state(std::move(s)) {}
        ~ManualWatch() override { state->alive = false; }
        std::shared_ptr<WatchState> state;
    };

    const ScriptedSocket& socket_;
    std::deque<std::function<void()>> posted_;
    std::vector<std::shared_ptr<TimerState>> timers_;
    std::vector<std::shared_ptr<WatchState>> watches_;
};

// Names that start with a digit are numeric; an address is its own text.
class TextLookup final : public HostLookup {
public:
    IpAddress numericAddress(std::string_view text) const override
    {
        if (text.empty() || text[0] < '0' || text[0] > '9')
            return {};
        return IpAddress::fromBytes(text.data(), text.size());
    }
    Resolver systemResolver() const override
    {
        // Fails for all names, so a test that needs one resolved sets a resolver on the client.
        return [](const std::string&) { return LookupResult{11001, {}}; };
    }
    std::unique_ptr<Pending> start(EventLoop& loop, Resolver resolver, std::string host,
                                   Done done) override
    {
        // The resolver runs at once, but its result is posted, so done is called from run() and
        // not from within start(). The object returned has no tie to the posted call and cannot
        // cancel it.
        loop.post([result = resolver(host), done = std::move(done)] { done(result); });
        return std::make_unique<Pending>();
    }
};

std::variant<RequestAddress, UrlFailure> hostOnly(std::string_view url)
{
    // "http://<host>/" and nothing else.
    constexpr std::string_view scheme = "http://";
    // The scheme has 7 characters, so a URL of 8 or fewer has no room for a host and a slash.
    // Another scheme gets the same answer.
    if (url.substr(0, scheme.size()) != scheme || url.size() <= scheme.size() + 1)
        return UrlFailure::NoServer;
    return RequestAddress{std::string(url.substr(scheme.size(), url.size() - scheme.size() - 1)),
                          80, "/", std::nullopt};
}

using Recorder = test::HttpEventRecorder;

// The order of the members matters: the loop refers to the socket, the client is built on all
// three ports, and the recorder on the client. Each is destroyed before what it uses.
struct Rig {
    ScriptedSocket socket;
    ManualLoop loop{socket};
    TextLookup lookup;
    HttpClient client{HttpPorts{loop, socket, lookup, hostOnly}};
    Recorder recorder{client};
    Rig() { client.setListener(&recorder); }
};

// Compared byte for byte, including the space that ends the Accept line.
const std::string Request = "GET / HTTP/1.0\r\nHost: 10.0.0.1\r\n"
                            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* \r\n"
                            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)\r\n"
                            "\r\n";

TEST(HttpClientCourse, AReceiveThatFailsMidPageIsReportedThenEndsTheTransfer)
{
    struct Row {
        int code;
        std::vector<std::string> course;
    };
    const Row rows[] = {
        {10060,
         {"OnConnected(0,OK) C", "OnError(10060,socket error in recv: 10060) C", "OnEndTransfer(1)",
          "OnDisconnected(10060,[10060] Connection timed out)", "Finished(ok)"}},
        {10050,
         {"OnConnected(0,OK) C", "OnError(10050,socket error in recv: 10050) C", "OnEndTransfer(1)",
          "OnDisconnected(10050,[10050] Network is down)", "Finished(ok)"}},
        // A reset is a routine end: no error.
        {10054,
         {"OnConnected(0,OK) C", "OnEndTransfer(1)",
          "OnDisconnected(10054,[10054] Connection reset by peer)", "Finished(ok)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Rig rig;
        // Four bytes of the body come with the headers, and the receive after that fails.
        rig.socket.receives = {{"HTTP/1.0 200 OK\r\nX: 1\r\n\r\npart", 0}, {"", row.code}};
        rig.client.Get("http://10.0.0.1/");
        EXPECT_TRUE(rig.recorder.events.empty()) << "no event inside Get()";
        rig.loop.run();
        // Finished(ok) stands in each row: once connected, a broken receive shows in
        // OnDisconnected and does not make the fetch a failure. The part already received is kept.
        EXPECT_EQ(rig.recorder.events, row.course);
        EXPECT_EQ(rig.client.TransferredData(), "part");
        EXPECT_EQ(rig.client.ReceivedHeaders(), "X: 1\r\n");
        EXPECT_FALSE(rig.client.Busy());
    }
}

TEST(HttpClientCourse, AttemptsThatFailLaterTryTheNextAddressAndReportTheLastFailure)
{
    // Addresses of one letter, so that openedTo shows which were tried and in what order.
    const auto two = [](const std::string&) {
        return LookupResult{0, {IpAddress::fromBytes("A", 1), IpAddress::fromBytes("B", 1)}};
    };
    {
        SCOPED_TRACE("the second is up");
        Rig rig;
        rig.client.setResolver(two);
        rig.socket.opens = {{TcpSocket::Opened::InProgress, 0}, {TcpSocket::Opened::InProgress, 0}};
        // The first attempt fails with 10065 and the second connects. The events expected below
        // say nothing of the first.
        rig.socket.connectErrors = {10065, 0};
        rig.socket.receives = {{"HTTP/1.0 200 OK\r\n\r\nfrom B", 0}};
        rig.client.Get("http://two.example/");
        rig.loop.run();
        // The first run() ends with the connection still open, as nothing is left to receive. This
        // entry is the peer's close, which ends a page that stated no length.
        rig.socket.receives = {{"", 0}};
        rig.loop.run();
        EXPECT_EQ(rig.socket.openedTo, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(rig.recorder.events,
                  (std::vector<std::string>{"OnConnected(0,OK) C", "OnEndTransfer(1)",
                                            "OnDisconnected(0,OK)", "Finished(ok)"}));
        EXPECT_EQ(rig.client.TransferredData(), "from B");
    }
    {
        SCOPED_TRACE("both fail");
        Rig rig;
        rig.client.setResolver(two);
        rig.socket.opens = {{TcpSocket::Opened::InProgress, 0}, {TcpSocket::Opened::InProgress, 0}};
        rig.socket.connectErrors = {10065, 10060};
        rig.client.Get("http://two.example/");
        rig.loop.run();
        // Only the last code is told, and 10065 is dropped. As nothing was connected, neither
        // OnEndTransfer nor OnDisconnected follows.
        EXPECT_EQ(rig.recorder.events,
                  (std::vector<std::string>{"OnConnected(10060,[10060] Connection timed out)",
                                            "Finished(10060,[10060] Connection timed out)"}));
    }
}

// What the URL parser says decides the refusal, before any event or socket.
TEST(HttpClientCourse, ARefusedGetThrowsItsCodeAndStartsNothing)
{
    const std::pair<const char*, const char*> rows[] = {
        {"", "152: No server specified in URL"},
        {"http://", "152: No server specified in URL"},
        {"ftp://10.0.0.1/", "153: Specified URLScheme is invalid."},
    };
    for (const auto& [url, message] : rows) {
        SCOPED_TRACE(url);
        ScriptedSocket socket;
        ManualLoop loop{socket};
        TextLookup lookup;
        // Answers NotHttp for ftp itself, because hostOnly gives NoServer for any scheme but its
        // own.
        HttpClient client{HttpPorts{loop, socket, lookup, [](std::string_view text) {
                                        if (text.substr(0, 4) == "ftp:")
                                            return std::variant<RequestAddress, UrlFailure>(
                                                UrlFailure::NotHttp);
                                        return hostOnly(text);
                                    }}};
        Recorder recorder(client);
        client.setListener(&recorder);
        try {
            client.Get(url);
            ADD_FAILURE() << "accepted";
        } catch (const HttpError& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_FALSE(client.Busy());
        // Turned once more to show that the refused call left no work behind that would report
        // later.
        loop.run();
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_TRUE(socket.openedTo.empty());
    }
    Rig rig;
    rig.client.Get("http://10.0.0.1/");
    try {
        // Refused while the first fetch is under way, and the first must not suffer: below, only
        // its address was opened and it finishes normally.
        rig.client.Get("http://10.0.0.2/");
        ADD_FAILURE() << "a second fetch was accepted";
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "143: Busy performing current action.");
    }
    rig.socket.receives = {{"HTTP/1.0 200 OK\r\n\r\n", 0}, {"", 0}};
    rig.loop.run();
    EXPECT_EQ(rig.socket.openedTo, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(rig.recorder.events.back(), "Finished(ok)");
}

TEST(HttpClientCourse, ARequestTheSocketTakesInPartsGoesOutWhole)
{
    Rig rig;
    // The socket takes 5 bytes, then none, then 7, then none, and after that all the rest. The
    // client has to go on from byte 5 and then from byte 12; starting over would leave repeated
    // bytes in sent.
    rig.socket.sends = {{5, 0}, {0, winsock::WouldBlock}, {7, 0}, {0, winsock::WouldBlock}};
    rig.client.Get("http://10.0.0.1/");
    // This returns without a failure only if the client drops its Write watch once the request is
    // out, since the socket stays writable.
    rig.loop.run();
    EXPECT_EQ(rig.socket.sent, Request);
    rig.socket.receives = {{"HTTP/1.0 200 OK\r\n\r\n", 0}, {"", 0}};
    rig.loop.run();
    EXPECT_EQ(rig.recorder.events.back(), "Finished(ok)");
}

} // namespace
} // namespace tevrin
