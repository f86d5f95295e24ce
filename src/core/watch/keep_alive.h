#pragma once

#include "core/http/http_client.h"
#include "core/watch/keep_alive_state.h"
#include "core/watch/keep_alive_trigger.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tevrin {

class ExceptionHook;
class LogView;
class TrafficWindow;

// What the keep-alive switch and the fetch's event handlers reach in the
// main window and the tray, besides the log.
class KeepAliveView {
public:
    virtual ~KeepAliveView() = default;
    virtual std::string editWebText() const = 0;
    virtual bool keepAliveChecked() const = 0; // MenuTevrin's mark
    virtual void setKeepAliveChecked(bool checked) = 0;
    virtual void setButtonEnableCaption(const std::string& caption) = 0;
    virtual void setTrayTip(const std::string& tip) = 0;
    virtual std::string trayTip() const = 0;
    virtual void showStatusIcon(KeepAliveState state) = 0;
    virtual void setDataWeb(const std::string& text) = 0;
    // The keep-alive's own fetches (the tick's, not the Test button's): one
    // was accepted, and it is over, having moved `bytes` on the line; an
    // interrupted one was cut short by the switch or the close.
    virtual void tickFetchStarted() {}
    virtual void tickFetchFinished(bool /*ok*/, bool /*interrupted*/, int /*code*/,
                                   const std::string& /*description*/, std::int64_t /*bytes*/)
    {
    }
};

// The keep-alive switch, the Test button and the fetch's events.
class KeepAlive : public KeepAliveTrigger, private HttpClientListener {
public:
    // The most the page view shows of the header lines and the page together
    // (UTF-16 units, as the view counts characters, and so at most as many
    // bytes of the page), and of any one line of them; the received count
    // covers the whole page.
    static constexpr std::ptrdiff_t MaxPageViewBytes = 256 * 1024;
    static constexpr std::ptrdiff_t MaxPageViewLineChars = 4096;
    // What the fetch keeps of a page: what the view can show, and the byte
    // after it, which tells whether a UTF-8 sequence is cut there.
    static constexpr std::ptrdiff_t KeptPageBytes = MaxPageViewBytes + 1;

    // Listens to http from now until destroyed; what its handlers throw, and
    // the failures of the Test button's fetches, go to the hook.
    KeepAlive(KeepAliveView& view, LogView& log, HttpClient& http, TrafficWindow& traffic,
              const ExceptionHook& hook);
    ~KeepAlive() override;
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

    // Starts a fetch of EditWeb's page unless a connection is open. Returns at
    // once; fromTick: its failure, now or later, is discarded without a trace.
    // Otherwise an immediate failure is thrown and a later one goes to the hook.
    void StartKeepAliveFetch(bool fromTick);
    void ButtonTestClick();
    void MenuTevrinClick(); // ButtonEnableClick does exactly the same
    void ShowSwitchState();
    bool switchedOn() const override;
    void startFetchFromTick() override { StartKeepAliveFetch(true); }
    // The first step of FormClose: interrupts a fetch, discarding any failure.
    void InterruptAtClose();

private:
    // http's events, each under the same guard as every other handler the shell calls.
    void OnConnected(int statusCode, const std::string& description) override;
    void OnDisconnected(int statusCode, const std::string& description) override;
    void OnEndTransfer(int direction) override;
    void OnError(int errorCode, const std::string& description) override;
    void Finished(bool ok, int failureCode, const std::string& failureDescription) override;

    void HTTP1Connected(int statusCode, std::string_view description);
    void HTTP1Disconnected(int statusCode, std::string_view description);
    void HTTP1EndTransfer(int direction);
    void HTTP1Error(int errorCode, std::string_view description);
    void fetchFinished(bool ok, int code, std::string_view description);
    void interrupt();

    KeepAliveView& view_;
    LogView& log_;
    HttpClient& http_;
    TrafficWindow& traffic_;
    const ExceptionHook& hook_;
    // Whether the fetch under way was started by the Test button, or by the
    // tick (and so counted), and whether we cut it short.
    bool reportFailure_ = false;
    bool counted_ = false;
    bool interrupted_ = false;
};

} // namespace tevrin
