// One process, a few fetches of one page, each timed from Get() to
// Finished(): the first shows what a fresh process pays, the later ones what
// the rest cost. bench/http/first_fetch.py runs it beside curl.
//
//   first_fetch URL [FETCHES]
//
// Prints one line per fetch, "fetch <n> <ms> <ms to OnConnected> <body bytes>
// <minor page faults>", and exits 1 when a fetch fails. The client keeps of
// the page what the keep-alive keeps of it.
#include "core/watch/keep_alive.h"
#include "platform/linux/net/linux_http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_fetch URL [FETCHES]\n");
        return 2;
    }
    const std::string url = argv[1];
    const int fetches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    tevrin::LinuxHttpClient client;
    client.KeptTransferredData = tevrin::KeepAlive::KeptPageBytes;
    QElapsedTimer clock;
    double connectedMs = 0;
    long faults = 0;
    int done = 0;
    auto start = [&] {
        faults = minorFaults();
        clock.start();
        client.Get(url);
    };
    // What the fetches tell: the time to the connection, each end.
    struct Timing : tevrin::HttpClientListener {
        std::function<void()> connected;
        std::function<void(bool, int, const std::string&)> finished;
        void OnConnected(int, const std::string&) override { connected(); }
        void Finished(bool ok, int code, const std::string& text) override
        {
            finished(ok, code, text);
        }
    } timing;
    timing.connected = [&] { connectedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    timing.finished = [&](bool ok, int code, const std::string& description) {
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!ok) {
            std::fprintf(stderr, "fetch %d failed: %d: %s\n", done + 1, code, description.c_str());
            QCoreApplication::exit(1);
            return;
        }
        std::printf("fetch %d %.3f %.3f %lld %ld\n", done + 1, ms, connectedMs,
                    static_cast<long long>(client.TransferredDataLength()), minorFaults() - faults);
        if (++done == fetches) {
            QCoreApplication::exit(0);
            return;
        }
        start();
    };
    client.setListener(&timing);
    start();
    return QCoreApplication::exec();
}
