#include "idlewatch/keep_alive.h"

#include "base/format.h"
#include "base/shown_text.h"
#include "idlewatch/http/http_client.h"
#include "idlewatch/http/http_response.h"
#include "idlewatch/traffic_window.h"

#include <algorithm>
#include <cstring>

namespace tevrin {

namespace {

// The body as far as its first zero byte, and no more than its first
// maxBytes bytes: the view has no scroll bars, and laying out megabytes of
// text would freeze the window.
QString pageText(const QByteArray& body, qsizetype maxBytes)
{
    const auto* end = static_cast<const char*>(std::memchr(body.constData(), 0, body.size()));
    qsizetype length = end ? end - body.constData() : body.size();
    if (length > maxBytes) {
        length = std::max<qsizetype>(maxBytes, 0);
        // Never cut a UTF-8 sequence, or the whole text would read as Latin-1.
        while (length > 0 && (static_cast<unsigned char>(body[length]) & 0xC0) == 0x80)
            --length;
    }
    return ResponseParser::decodeText(body.constData(), length);
}

// The page view's text: the header lines, an empty line and the page, of
// which at most KeepAlive::MaxPageViewBytes characters in all, and no line
// longer than KeepAlive::MaxPageViewLineChars, however the server breaks
// its lines (or does not).
QString pageViewText(const QString& headers, const QByteArray& body)
{
    QString shownHeaders =
        BoundedLines(headers, KeepAlive::MaxPageViewLineChars, KeepAlive::MaxPageViewBytes);
    // Cut inside a line, the headers still end in a line end, so that the
    // empty line before the page stays one.
    if (!shownHeaders.isEmpty() && !shownHeaders.endsWith(QLatin1Char('\n')))
        shownHeaders += QStringLiteral("\r\n");
    const qsizetype room = KeepAlive::MaxPageViewBytes - shownHeaders.size();
    return shownHeaders + QStringLiteral("\r\n") +
           BoundedLines(pageText(body, room), KeepAlive::MaxPageViewLineChars, room);
}

} // namespace

KeepAlive::KeepAlive(KeepAliveView& view, HttpClient& http, TrafficWindow& traffic)
    : view_(view), http_(http), traffic_(traffic)
{
    // Each handler runs under the same guard as every other handler Qt calls.
    auto guarded = [this](auto handler) {
        return [this, handler](auto... args) {
            try {
                (this->*handler)(args...);
            } catch (const std::exception& e) {
                view_.reportException(e);
            }
        };
    };
    connections_[0] = QObject::connect(&http_, &HttpClient::OnConnected, &http_,
                                       guarded(&KeepAlive::HTTP1Connected));
    connections_[1] = QObject::connect(&http_, &HttpClient::OnDisconnected, &http_,
                                       guarded(&KeepAlive::HTTP1Disconnected));
    connections_[2] = QObject::connect(&http_, &HttpClient::OnEndTransfer, &http_,
                                       guarded(&KeepAlive::HTTP1EndTransfer));
    connections_[3] =
        QObject::connect(&http_, &HttpClient::OnError, &http_, guarded(&KeepAlive::HTTP1Error));
    connections_[4] =
        QObject::connect(&http_, &HttpClient::Finished, &http_, guarded(&KeepAlive::fetchFinished));
}

KeepAlive::~KeepAlive()
{
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
}

void KeepAlive::StartKeepAliveFetch(bool fromTick)
{
    if (http_.Connected())
        return;
    const QString url = view_.editWebText();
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
    view_.showStatusIcon(on ? 1 : 0);
    view_.setButtonEnableCaption(on ? QStringLiteral("Disable") : QStringLiteral("Enable"));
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
    view_.showStatusIcon(2);
    view_.logLine(
        QStringLiteral("%1 - Connected: %2").arg(view_.timestamp(), OneLine(description)));
    view_.setDataWeb(QString());
}

void KeepAlive::HTTP1Disconnected(int /*statusCode*/, const QString& description)
{
    view_.showStatusIcon(1);
    view_.logLine(
        QStringLiteral("%1 - Disconnected: %2").arg(view_.timestamp(), OneLine(description)));
}

void KeepAlive::HTTP1EndTransfer(int /*direction*/)
{
    const QByteArray& body = http_.TransferredData();
    view_.setDataWeb(pageViewText(http_.ReceivedHeaders(), body));
    view_.setTrayTip(
        QStringLiteral("%1 - Received: %2 bytes").arg(view_.timestamp(), FormatD(body.size())));
    view_.logLine(view_.trayTip());
}

void KeepAlive::HTTP1Error(int /*errorCode*/, const QString& description)
{
    view_.setTrayTip(QStringLiteral("%1 - Error: %2").arg(view_.timestamp(), OneLine(description)));
    view_.showStatusIcon(3);
    view_.logLine(view_.trayTip());
}

void KeepAlive::fetchFinished(bool ok, int code, const QString& description)
{
    const bool report = reportFailure_;
    reportFailure_ = false;
    if (!ok && report)
        // The description may quote the server's status line.
        view_.reportException(HttpError(code, OneLine(description)));
}

} // namespace tevrin
