#pragma once

#include "core/base/exception_hook.h"
#include "core/watch/keep_alive.h"
#include "core/watch/traffic_window.h"
#include "platform/linux/net/linux_http_client.h"
#include "qt/exception_log.h"
#include "unit/http/fetch_recorder.h"
#include "unit/keepalive/fake_keep_alive_view.h"
#include "unit/traffic/fake_traffic_view.h"

namespace tevrin::test {

// The program's parts wired as the main window wires them, with a fake
// window and tray but the real exception hook, traffic window and HTTP client.
struct KeepAliveRig {
    explicit KeepAliveRig(int timeoutMs = HttpClient::DefaultTimeoutMs)
        : traffic(trafficView, CLocaleFormats(), heapMemory), http(timeoutMs),
          keepAlive(view, view, http, traffic, hook), recorder(http)
    {
        hook.bind([this](const std::exception& e) { view.reportException(e); });
        traffic.InitTrafficWindow();
    }

    ExceptionHook hook{logException};
    FakeKeepAliveView view;
    FakeTrafficView trafficView;
    TrafficWindow traffic;
    LinuxHttpClient http;
    KeepAlive keepAlive;
    FetchRecorder recorder; // after keepAlive, so its Finished runs after the handler's
};

enum class Starter { Tick, TestButton };

inline void start(KeepAliveRig& rig, Starter starter)
{
    if (starter == Starter::Tick)
        rig.keepAlive.StartKeepAliveFetch(true);
    else
        rig.keepAlive.ButtonTestClick();
}

// A byte string literal that may hold zero bytes.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

} // namespace tevrin::test
