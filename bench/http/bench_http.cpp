// The keep-alive fetch's cost to the UI thread and its speed.
//
//   BM_TimerLateness/trickle   a page that trickles in (100 bytes every 5 ms)
//   BM_TimerLateness/64MiB     a 64 MiB page at loopback speed
//       max_late_ms: the largest lateness of a 10 ms timer on the UI thread
//       during the fetch (goal: under 20 ms, the UI never stalls)
//   BM_TimerLatenessWithView/64MiB  the same with the keep-alive handlers
//       building the page view's text at the end of the transfer
//   BM_WindowLateness/<reply>  the Test button of the real main window, shown
//       (offscreen), against a reply whose lines are long: max_late_ms covers
//       the fetch, the page view, the log and their painting afterwards
//       (goal as above); page_view_chars and log_line_chars: what they hold
//   BM_HeaderLineWakeUp/<line>  the response parser alone, fed one long
//       header line 1 MiB a wake-up in reads of 64 KiB: max_wakeup_ms, the
//       longest wake-up, includes the one that ends the line
//   BM_Fetch/10MiB             one fetch of a 10 MiB page, wall time
//   BM_Curl/10MiB              curl --http1.0 -o /dev/null of the same page;
//       curl_transfer_ms is curl's own time_total (without its start-up)
//
// The pages come from a plain blocking server on loopback, on threads of its
// own, so that serving costs the UI thread nothing.
#include "core/base/exception_hook.h"
#include "core/watch/keep_alive.h"
#include "core/watch/log_view.h"
#include "core/watch/traffic_window.h"
#include "null_traffic_view.h"
#include "platform/linux/net/linux_http_client.h"
#include "platform/linux/store/autostart.h"
#include "platform/linux/store/hive_registry_store.h"
#include "qt/exception_log.h"
#include "qt/http_response.h"
#include "shell/qt/main_form.h"
#include "shell/qt/platform.h"
#include "shell/qt/status_log.h"
#include "support/fake_dialup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tevrin;

// GET /bytes?n=N          N bytes of body as fast as the socket takes them,
//                         with no line break
// GET /trickle?n=N&ms=M   N bytes, 100 at a time every M ms
// GET /header?n=N         one header line of N bytes, and a short body
// GET /status?n=N         a 404 whose reason phrase is N bytes long
class PageServer {
public:
    PageServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0)
            qFatal("page server: cannot listen");
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~PageServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
    }

    QString url(const QString& pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery);
    }

private:
    void acceptLoop()
    {
        while (!stopping_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::thread([fd] { serve(fd); }).detach();
        }
    }

    static void sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

    static void serve(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        const std::string target = request.substr(4, request.find(' ', 4) - 4);
        const QUrl url(QStringLiteral("http://x") + QString::fromStdString(target));
        const QUrlQuery query(url);
        const qint64 total = query.queryItemValue(QStringLiteral("n")).toLongLong();
        const int pauseMs = query.queryItemValue(QStringLiteral("ms")).toInt();
        const bool trickle = url.path() == QLatin1String("/trickle");

        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
        if (url.path() == QLatin1String("/header"))
            head = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(total, 'h') + "\r\n\r\n";
        else if (url.path() == QLatin1String("/status"))
            head = "HTTP/1.0 404 " + std::string(total, 'R') + "\r\n\r\n";
        sendAll(fd, head.data(), head.size());
        const bool bodyOfN = url.path() == QLatin1String("/bytes") || trickle;
        std::string chunk(trickle ? 100 : 256 * 1024, 'b');
        for (qint64 sent = 0; bodyOfN && sent < total;) {
            const size_t size = static_cast<size_t>(std::min<qint64>(chunk.size(), total - sent));
            sendAll(fd, chunk.data(), size);
            sent += static_cast<qint64>(size);
            if (trickle)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        ::shutdown(fd, SHUT_WR);
        // Wait for the client to close, so nothing unread turns into a reset.
        while (::recv(fd, buffer, sizeof(buffer), 0) > 0) {
        }
        ::close(fd);
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
};

PageServer* server = nullptr;

// Stands in front of the client's listener (which hears each event first)
// until it goes, and counts the fetches that finished and how.
class FinishWatch : public HttpClientListener {
public:
    explicit FinishWatch(HttpClient& client, std::function<void(bool)> finished)
        : client_(client), before_(client.listener()), finished_(std::move(finished))
    {
        client.setListener(this);
    }
    ~FinishWatch() override { client_.setListener(before_); }

    void OnConnected(int code, const std::string& text) override
    {
        if (before_)
            before_->OnConnected(code, text);
    }
    void OnDisconnected(int code, const std::string& text) override
    {
        if (before_)
            before_->OnDisconnected(code, text);
    }
    void OnEndTransfer(int direction) override
    {
        if (before_)
            before_->OnEndTransfer(direction);
    }
    void OnError(int code, const std::string& text) override
    {
        if (before_)
            before_->OnError(code, text);
    }
    void Finished(bool ok, int code, const std::string& text) override
    {
        if (before_)
            before_->Finished(ok, code, text);
        finished_(ok);
    }

private:
    HttpClient& client_;
    HttpClientListener* before_;
    std::function<void(bool)> finished_;
};

// Runs one fetch of url on the event loop. With watchLateness, a 10 ms timer
// runs beside it and the largest lateness of its ticks is returned (ms).
double fetch(HttpClient& client, const QString& url, bool watchLateness, qint64* bodySize)
{
    QEventLoop loop;
    bool ok = false;
    QObject context;
    const FinishWatch watch(client, [&](bool success) {
        ok = success;
        loop.quit();
    });

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    if (watchLateness) {
        QObject::connect(&ticker, &QTimer::timeout, &context, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last - 10'000'000);
            last = now;
        });
        clock.start();
        ticker.start(10);
    }
    client.Get(url.toStdString());
    loop.exec();
    // A stall just before Finished would otherwise never meet another tick.
    if (watchLateness)
        worst = std::max(worst, clock.nsecsElapsed() - last - 10'000'000);
    if (!ok)
        qFatal("fetch of %s failed", qPrintable(url));
    *bodySize = client.TransferredData().size();
    return static_cast<double>(worst) / 1e6;
}

struct Page {
    const char* name;
    QString pathAndQuery;
    qint64 expectedBody;
};

Page pageFor(int index)
{
    switch (index) {
    case 0:
        return {"trickle", QStringLiteral("/trickle?n=20000&ms=5"), 20000};
    default:
        return {"64MiB", QStringLiteral("/bytes?n=%1").arg(HttpClient::MaxTransferredData),
                HttpClient::MaxTransferredData};
    }
}

void BM_TimerLateness(benchmark::State& state)
{
    const Page page = pageFor(static_cast<int>(state.range(0)));
    state.SetLabel(page.name);
    LinuxHttpClient client;
    double worst = 0;
    for (auto _ : state) {
        qint64 size = 0;
        worst = std::max(worst, fetch(client, server->url(page.pathAndQuery), true, &size));
        if (size != page.expectedBody)
            state.SkipWithError("short body");
    }
    state.counters["max_late_ms"] = worst;
}
BENCHMARK(BM_TimerLateness)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

class NullKeepAliveView : public KeepAliveView, public LogView {
public:
    std::string editWebText() const override { return {}; }
    bool keepAliveChecked() const override { return true; }
    void setKeepAliveChecked(bool) override {}
    void setButtonEnableCaption(const std::string&) override {}
    void setTrayTip(const std::string& tip) override { tip_ = tip; }
    std::string trayTip() const override { return tip_; }
    void showStatusIcon(KeepAliveState) override {}
    void logLine(const std::string&) override {}
    void setDataWeb(const std::string& text) override { benchmark::DoNotOptimize(text.size()); }
    std::string timestamp() const override { return "TS"; }

private:
    std::string tip_;
};

void BM_TimerLatenessWithView(benchmark::State& state)
{
    const Page page = pageFor(1);
    state.SetLabel(page.name);
    NullKeepAliveView view;
    NullTrafficView trafficView;
    TrafficWindow traffic(trafficView, CLocaleFormats(), zeroPages());
    LinuxHttpClient client;
    const ExceptionHook hook{logException};
    KeepAlive keepAlive(view, view, client, traffic, hook);
    double worst = 0;
    for (auto _ : state) {
        qint64 size = 0;
        worst = std::max(worst, fetch(client, server->url(page.pathAndQuery), true, &size));
    }
    state.counters["max_late_ms"] = worst;
}
BENCHMARK(BM_TimerLatenessWithView)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest lateness of a 10 ms timer on the UI thread while the loop runs
// until done() and then settleMs longer, for the painting that follows.
template <typename Done> double lateness(Done done, int settleMs)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last - 10'000'000);
        last = now;
    });
    clock.start();
    ticker.start(10);
    QElapsedTimer settle;
    while (!done() || !settle.isValid() || settle.elapsed() < settleMs) {
        if (done() && !settle.isValid())
            settle.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    worst = std::max(worst, clock.nsecsElapsed() - last - 10'000'000);
    return static_cast<double>(worst) / 1e6;
}

struct Reply {
    const char* name;
    QString pathAndQuery;
};

const Reply WindowReplies[] = {
    {"page_256KiB_one_line", QStringLiteral("/bytes?n=%1").arg(256 * 1024)},
    {"page_64MiB_one_line", QStringLiteral("/bytes?n=%1").arg(HttpClient::MaxTransferredData)},
    {"header_10MB_line", QStringLiteral("/header?n=10000000")},
    {"status_1MiB_line", QStringLiteral("/status?n=%1").arg(1024 * 1024)},
};

void BM_WindowLateness(benchmark::State& state)
{
    const Reply& reply = WindowReplies[state.range(0)];
    state.SetLabel(reply.name);
    QTemporaryDir home;
    FakeDialUp dialup;
    Platform platform;
    platform.connection = &dialup;
    platform.statistics = &dialup;
    LinuxHttpClient http;
    platform.http = &http;
    HiveRegistryStore registry(home.filePath(QStringLiteral("registry.reg")));
    platform.registry = &registry;
    Autostart autostart(home.filePath(QStringLiteral("autostart")),
                        QStringLiteral("/usr/bin/tevrin"));
    platform.autostart = &autostart;
    ExceptionHook hook{logException};
    TMainForm form(platform, hook);
    form.FormCreate();
    form.show();
    QCoreApplication::processEvents();
    form.EditWeb->setText(server->url(reply.pathAndQuery));
    double worst = 0;
    for (auto _ : state) {
        bool finished = false;
        const FinishWatch watch(*form.HTTP1, [&](bool) { finished = true; });
        form.ButtonTest->click();
        worst = std::max(worst, lateness([&] { return finished; }, 300));
    }
    state.counters["max_late_ms"] = worst;
    state.counters["page_view_chars"] = static_cast<double>(form.DataWeb->toPlainText().size());
    state.counters["log_line_chars"] = static_cast<double>(form.DataLog->lines().value(0).size());
}
BENCHMARK(BM_WindowLateness)
    ->DenseRange(0, std::size(WindowReplies) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the client reads from the socket in one wake-up, and in one read.
constexpr qsizetype ReadBudget = 1024 * 1024;
constexpr qsizetype ReadSize = 64 * 1024;

struct HeaderLine {
    const char* name;
    qsizetype bytes;
    bool invalidAtEnd; // one byte that is not UTF-8 just before the line end
};

const HeaderLine HeaderLines[] = {
    {"10MB_ascii", 10'000'000, false},
    {"10MB_latin1_at_the_end", 10'000'000, true},
    {"60MB_ascii", 60'000'000, false},
};

void BM_HeaderLineWakeUp(benchmark::State& state)
{
    const HeaderLine& line = HeaderLines[state.range(0)];
    state.SetLabel(line.name);
    QByteArray wire = "HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(line.bytes, 'h');
    if (line.invalidAtEnd)
        wire.back() = '\xE9';
    wire += "\r\n\r\nbody";
    ResponseParser parser(HttpClient::MaxTransferredData);
    double worst = 0;
    for (auto _ : state) {
        parser.reset();
        for (qsizetype wakeUp = 0; wakeUp < wire.size(); wakeUp += ReadBudget) {
            QElapsedTimer clock;
            clock.start();
            const qsizetype end = std::min(wire.size(), wakeUp + ReadBudget);
            for (qsizetype at = wakeUp; at < end; at += ReadSize)
                parser.feed(wire.constData() + at, std::min(ReadSize, end - at));
            worst = std::max(worst, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        parser.finish();
        if (parser.body() != "body")
            state.SkipWithError("header line not ended");
    }
    state.counters["max_wakeup_ms"] = worst;
}
BENCHMARK(BM_HeaderLineWakeUp)
    ->DenseRange(0, std::size(HeaderLines) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const QString TenMiB = QStringLiteral("/bytes?n=%1").arg(10 * 1024 * 1024);

void BM_Fetch(benchmark::State& state)
{
    state.SetLabel("10MiB");
    LinuxHttpClient client;
    for (auto _ : state) {
        qint64 size = 0;
        fetch(client, server->url(TenMiB), false, &size);
        if (size != 10 * 1024 * 1024)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * 10 * 1024 * 1024);
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Curl(benchmark::State& state)
{
    state.SetLabel("10MiB");
    double transferMs = 0;
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("--http1.0"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                    QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-w"), QStringLiteral("%{time_total} %{size_download}"),
                    server->url(TenMiB)});
        if (!curl.waitForFinished(60'000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        const QList<QByteArray> out = curl.readAllStandardOutput().split(' ');
        transferMs += out.value(0).toDouble() * 1000;
        if (out.value(1).toLongLong() != 10 * 1024 * 1024)
            state.SkipWithError("short body");
    }
    state.counters["curl_transfer_ms"] =
        benchmark::Counter(transferMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * 10 * 1024 * 1024);
}
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false"));
    QApplication app(argc, argv);
    PageServer pages;
    server = &pages;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
