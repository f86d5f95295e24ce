#include "idlewatch/keep_alive.h"

#include "base/qt_utf8.h"
#include "base/shown_text.h"
#include "core/base/exception_hook.h"
#include "core/base/format.h"
#include "core/watch/log_view.h"
#include "core/watch/traffic_window.h"
#include "idlewatch/http/http_response.h"

#include <algorithm>
#include <string_view>

namespace tevrin {

namespace {

// The body as far as its first zero byte, and no more than its first
// maxBytes bytes: the view has no scroll bars, and laying out megabytes of
// text would freeze the window.
QString pageText(std::string_view body, qsizetype maxBytes)
{
    // find(), not memchr(): an empty body may have no buffer at all.
    qsizetype length = static_cast<qsizetype>(std::min(body.find('\0'), body.size()));
    if (length > maxBytes) {
        length = std::max<qsizetype>(maxBytes, 0);
        // Never cut a UTF-8 sequence, or the whole text would read as Latin-1.
        while (length > 0 && (static_cast<unsigned char>(body[length]) & 0xC0) == 0x80)
            --length;
    }
    return decodeText(body.data(), length);
}

// The page view's text: the header lines, an empty line and the page, of
// which at most KeepAlive::MaxPageViewBytes characters in all, and no line
// longer than KeepAlive::MaxPageViewLineChars, however the server breaks
// its lines (or does not).
QString pageViewText(const QString& headers, std::string_view body)
{
    QString shownHeaders =
        boundedLines(headers, KeepAlive::MaxPageViewLineChars, KeepAlive::MaxPageViewBytes);
    // Cut inside a line, the headers still end in a line end, so that the
    // empty line before the page stays one.
    if (!shownHeaders.isEmpty() && !shownHeaders.endsWith(QLatin1Char('\n')))
        shownHeaders += QStringLiteral("\r\n");
    const qsizetype room = KeepAlive::MaxPageViewBytes - shownHeaders.size();
    return shownHeaders + QStringLiteral("\r\n") +
           boundedLines(pageText(body, room), KeepAlive::MaxPageViewLineChars, room);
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
    hook_.run([&] { HTTP1Connected(statusCode, toQString(description)); });
}

void KeepAlive::OnDisconnected(int statusCode, const std::string& description)
{
    hook_.run([&] { HTTP1Disconnected(statusCode, toQString(description)); });
}

void KeepAlive::OnEndTransfer(int direction)
{
    hook_.run([&] { HTTP1EndTransfer(direction); });
}

void KeepAlive::OnError(int errorCode, const std::string& description)
{
    hook_.run([&] { HTTP1Error(errorCode, toQString(description)); });
}

void KeepAlive::Finished(bool ok, int failureCode, const std::string& failureDescription)
{
    hook_.run([&] { fetchFinished(ok, failureCode, toQString(failureDescription)); });
}

void KeepAlive::StartKeepAliveFetch(bool fromTick)
{
    if (http_.Connected())
        return;
    const QString url = view_.editWebText();
    if (fromTick) {
        try {
            http_.Get(toUtf8String(url));
        } catch (const std::exception&) {
            return;
        }
    } else {
        http_.Get(toUtf8String(url));
    }
    // Only an accepted fetch decides whose its failure is: a refused second
    // Get (143) leaves the running fetch's owner alone.
    reportFailure_ = !fromTick;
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
        try {
            http_.Interrupt();
        } catch (const std::exception&) {
        }
        ShowSwitchState();
        traffic_.ShowCurrentFigures(0);
    }
    traffic_.ClearSamples();
}

void KeepAlive::ShowSwitchState()
{
    const bool on = view_.keepAliveChecked();
    view_.setTrayTip(on ? QStringLiteral("Tevrin - Enable") : QStringLiteral("Tevrin - Disable"));
    view_.showStatusIcon(on ? KeepAliveState::On : KeepAliveState::Off);
    view_.setButtonEnableCaption(on ? QStringLiteral("Disable") : QStringLiteral("Enable"));
}

bool KeepAlive::switchedOn() const
{
    return view_.keepAliveChecked();
}

void KeepAlive::InterruptAtClose()
{
    try {
        http_.Interrupt();
    } catch (const std::exception&) {
    }
}

void KeepAlive::HTTP1Connected(int /*statusCode*/, const QString& description)
{
    view_.showStatusIcon(KeepAliveState::Fetching);
    log_.logLine(toUtf8String(QStringLiteral("%1 - Connected: %2")
                                  .arg(toQString(log_.timestamp()), outsideLine(description))));
    view_.setDataWeb(QString());
}

void KeepAlive::HTTP1Disconnected(int /*statusCode*/, const QString& description)
{
    view_.showStatusIcon(KeepAliveState::On);
    log_.logLine(toUtf8String(QStringLiteral("%1 - Disconnected: %2")
                                  .arg(toQString(log_.timestamp()), outsideLine(description))));
}

void KeepAlive::HTTP1EndTransfer(int /*direction*/)
{
    view_.setDataWeb(
        pageViewText(toQString(http_.ReceivedHeaders()), http_.TransferredData().view()));
    view_.setTrayTip(
        QStringLiteral("%1 - Received: %2 bytes")
            .arg(toQString(log_.timestamp()), toQString(formatD(http_.TransferredDataLength()))));
    log_.logLine(toUtf8String(view_.trayTip()));
}

void KeepAlive::HTTP1Error(int /*errorCode*/, const QString& description)
{
    view_.setTrayTip(QStringLiteral("%1 - Error: %2")
                         .arg(toQString(log_.timestamp()), outsideLine(description)));
    view_.showStatusIcon(KeepAliveState::Error);
    log_.logLine(toUtf8String(view_.trayTip()));
}

void KeepAlive::fetchFinished(bool ok, int code, const QString& description)
{
    const bool report = reportFailure_;
    reportFailure_ = false;
    if (!ok && report)
        // The description may quote the server's status line.
        hook_.report(HttpError(code, toUtf8String(outsideLine(description))));
}

} // namespace tevrin
