#include "core/watch/keep_alive.h"

#include "core/base/exception_hook.h"
#include "core/base/format.h"
#include "core/base/shown_text.h"
#include "core/http/http_client_impl.h"
#include "core/http/server_text.h"
#include "core/watch/log_view.h"
#include "core/watch/traffic_window.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tevrin {

namespace {

// The body as far as its first zero byte, and no more than its first
// maxBytes bytes: the view has no scroll bars, and laying out megabytes of
// text would freeze the window.
std::string pageText(std::string_view body, std::ptrdiff_t maxBytes)
{
    std::size_t length = std::min(body.find('\0'), body.size());
    const auto bound = static_cast<std::size_t>(std::max<std::ptrdiff_t>(maxBytes, 0));
    if (length > bound) {
        length = bound;
        // Never cut a UTF-8 sequence, or the whole text would read as Latin-1.
        while (length > 0 && (static_cast<unsigned char>(body[length]) & 0xC0) == 0x80)
            --length;
    }
    return serverText(body.substr(0, length));
}

std::size_t bound(std::ptrdiff_t n)
{
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0));
}

// The page view's text: the header lines, an empty line and the page, of
// which at most KeepAlive::MaxPageViewBytes characters in all, and no line
// longer than KeepAlive::MaxPageViewLineChars, however the server breaks
// its lines (or does not).
std::string pageViewText(std::string_view headers, std::string_view body)
{
    std::string shownHeaders = shown::boundedLines(headers, bound(KeepAlive::MaxPageViewLineChars),
                                                   bound(KeepAlive::MaxPageViewBytes));
    // Cut inside a line, the headers still end in a line end, so that the
    // empty line before the page stays one.
    if (!shownHeaders.empty() && shownHeaders.back() != '\n')
        shownHeaders += "\r\n";
    const std::ptrdiff_t room =
        KeepAlive::MaxPageViewBytes - static_cast<std::ptrdiff_t>(shown::units(shownHeaders));
    return shownHeaders + "\r\n" +
           shown::boundedLines(pageText(body, room), bound(KeepAlive::MaxPageViewLineChars),
                               bound(room));
}

} // namespace

KeepAlive::KeepAlive(KeepAliveView& view, LogView& log, HttpClient& http, TrafficWindow& traffic,
                     const ExceptionHook& hook)
    : view_(view), log_(log), http_(http), traffic_(traffic), hook_(hook)
{
    http_.KeptTransferredData = KeptPageBytes;
    http_.setListener(this);
}

KeepAlive::~KeepAlive()
{
    if (http_.listener() == this)
        http_.setListener(nullptr);
}

void KeepAlive::OnConnected(int statusCode, const std::string& description)
{
    hook_.run([&] { HTTP1Connected(statusCode, description); });
}

void KeepAlive::OnDisconnected(int statusCode, const std::string& description)
{
    hook_.run([&] { HTTP1Disconnected(statusCode, description); });
}

void KeepAlive::OnEndTransfer(int direction)
{
    hook_.run([&] { HTTP1EndTransfer(direction); });
}

void KeepAlive::OnError(int errorCode, const std::string& description)
{
    hook_.run([&] { HTTP1Error(errorCode, description); });
}

void KeepAlive::Finished(bool ok, int failureCode, const std::string& failureDescription)
{
    hook_.run([&] { fetchFinished(ok, failureCode, failureDescription); });
}

void KeepAlive::StartKeepAliveFetch(bool fromTick)
{
    if (http_.Connected())
        return;
    const std::string url = view_.editWebText();
    if (fromTick) {
        try {
            http_.Get(url);
        } catch (const std::exception&) {
            return;
        }
    } else {
        http_.Get(url);
    }
    // Only an accepted fetch decides whose its failure is: a refused second
    // Get (143) leaves the running fetch's owner alone.
    reportFailure_ = !fromTick;
    counted_ = fromTick;
    interrupted_ = false;
    if (fromTick) {
        traffic_.markFetch();
        view_.tickFetchStarted();
    }
}

void KeepAlive::ButtonTestClick()
{
    StartKeepAliveFetch(false);
}

void KeepAlive::MenuTevrinClick()
{
    const bool on = !view_.keepAliveChecked();
    view_.setKeepAliveChecked(on);
    if (on) {
        ShowSwitchState();
    } else {
        interrupt();
        ShowSwitchState();
        traffic_.ShowCurrentFigures(0);
    }
    traffic_.ClearSamples();
}

void KeepAlive::ShowSwitchState()
{
    const bool on = view_.keepAliveChecked();
    view_.setTrayTip(on ? "Tevrin - Enable" : "Tevrin - Disable");
    view_.showStatusIcon(on ? KeepAliveState::On : KeepAliveState::Off);
    view_.setButtonEnableCaption(on ? "Disable" : "Enable");
}

bool KeepAlive::switchedOn() const
{
    return view_.keepAliveChecked();
}

void KeepAlive::InterruptAtClose()
{
    // The settings are saved at once after this, and the interrupted finish
    // comes only later from the event loop: the tick's fetch is told finished
    // now, with what it moved, and the later finish counts nothing again.
    const bool tell = counted_ && http_.Busy();
    interrupt();
    if (tell && std::exchange(counted_, false))
        view_.tickFetchFinished(false, std::exchange(interrupted_, false), fetch::AbortCode,
                                fetch::InterruptedText, http_.SentBytes() + http_.ReceivedBytes());
}

void KeepAlive::interrupt()
{
    if (http_.Busy())
        interrupted_ = true;
    try {
        http_.Interrupt();
    } catch (const std::exception&) {
    }
}

void KeepAlive::HTTP1Connected(int /*statusCode*/, std::string_view description)
{
    view_.showStatusIcon(KeepAliveState::Fetching);
    log_.logLine(log_.timestamp() + " - Connected: " + shown::outsideLine(description));
    view_.setDataWeb(std::string());
}

void KeepAlive::HTTP1Disconnected(int /*statusCode*/, std::string_view description)
{
    view_.showStatusIcon(KeepAliveState::On);
    log_.logLine(log_.timestamp() + " - Disconnected: " + shown::outsideLine(description));
}

void KeepAlive::HTTP1EndTransfer(int /*direction*/)
{
    view_.setDataWeb(pageViewText(http_.ReceivedHeaders(), http_.TransferredData().view()));
    view_.setTrayTip(log_.timestamp() + " - Received: " + formatD(http_.TransferredDataLength()) +
                     " bytes");
    log_.logLine(view_.trayTip());
}

void KeepAlive::HTTP1Error(int /*errorCode*/, std::string_view description)
{
    view_.setTrayTip(log_.timestamp() + " - Error: " + shown::outsideLine(description));
    view_.showStatusIcon(KeepAliveState::Error);
    log_.logLine(view_.trayTip());
}

void KeepAlive::fetchFinished(bool ok, int code, std::string_view description)
{
    const bool report = reportFailure_;
    reportFailure_ = false;
    if (std::exchange(counted_, false))
        view_.tickFetchFinished(ok, std::exchange(interrupted_, false), code,
                                std::string(description),
                                http_.SentBytes() + http_.ReceivedBytes());
    if (!ok && report)
        // The description may quote the server's status line.
        hook_.report(HttpError(code, shown::outsideLine(description)));
}

} // namespace tevrin
