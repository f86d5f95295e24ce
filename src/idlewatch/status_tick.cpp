/*
 * Polls the dial-up connection at each status timer tick, logs its state when that changes, and
 * while connected turns running byte totals into traffic per tick. StartStatusTick must come
 * first, since it starts the timer, and does so only once the statistics have started. A session
 * begins at the first connected tick, which just records baselines, and ends at the first tick
 * that finds another state. Ticks in between update the session clock, may hang up at a time
 * limit, and otherwise feed the traffic window, whose total decides whether to start a fetch.
 */
#include "idlewatch/status_tick.h"

#include "base/qt_utf8.h"
#include "core/base/checked.h"
#include "core/base/intconv.h"
#include "core/dialup/dialup.h"
#include "idlewatch/keep_alive.h"
#include "idlewatch/log_view.h"
#include "idlewatch/traffic_window.h"

#include <exception>
#include <utility>

namespace tevrin {

namespace {
constexpr int HangUpTimeoutMs = 3000;
constexpr int WatchedSlot = 1;
constexpr int TotalsSlot = 0;
} // namespace

StatusTick::StatusTick(StatusTickHost& host, LogView& log, DialUpConnection& connection,
                       DialUpStatistics& statistics, TrafficWindow& traffic,
                       KeepAliveTrigger& keepAlive, MonotonicClock clock)
    : host_(host), log_(log), connection_(connection), statistics_(statistics), traffic_(traffic),
      keepAlive_(keepAlive), clock_(std::move(clock))
{
}

void StatusTick::StartStatusTick()
{
    if (!connection_.rasInstalled()) {
        log_.logLine(QStringLiteral("RAS is not installed."));
        return;
    }
    log_.logLine(toQString(connection_.DUNInfo() + " (" + connection_.DUNVersion() + ')'));

    if (statistics_.startStatistics(true, true)) {
        host_.startStatusTimer();
        return;
    }
    // Second try, with the PDH setting on. If this fails as well, the reason is logged and the
    // timer is not started.
    statistics_.setUsePDH(true);
    if (statistics_.startStatistics(true, true)) {
        host_.startStatusTimer();
        return;
    }
    const std::string& reason = statistics_.errInfo();
    log_.logLine(reason.empty() ? QStringLiteral("No Performance Statistics Available.")
                                : toQString(reason));
}

void StatusTick::endSession()
{
    // With this cleared, the next connected tick takes new baselines instead of counting from the
    // old session's totals.
    SessionActive = false;
    LastXmitBytes = 0;
    LastRecvBytes = 0;
    statistics_.resetStatistics();
    traffic_.ClearSamples();
}

QString StatusTick::sessionTitle(std::int64_t elapsed)
{
    // Two digits are a minimum, and hours do not wrap at a day: 3725 seconds read 01:02:05, and
    // 360000 read 100:00:00.
    const auto two = [](std::int64_t v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("Tevrin - ") + two(elapsed / 3600) + QLatin1Char(':') +
           two((elapsed % 3600) / 60) + QLatin1Char(':') + two(elapsed % 60);
}

void StatusTick::TimerStatusTimer()
{
    connection_.refreshConnections();
    ConnHandle = connection_.currentHandle();
    // The slot must follow the handle this refresh found before refreshStatistics() below reads
    // the counters.
    statistics_.setSlotConnection(WatchedSlot, ConnHandle);
    connection_.readStatus(ConnHandle);

    // The state line comes first, whatever the switches say.
    const std::int32_t state = connection_.stateCode();
    if (state != LastConnState) {
        LastConnState = state;
        log_.logLine(QString::number(state) + QLatin1Char(' ') +
                     toQString(connection_.stateText()));
    }

    if (state != StateConnected) {
        if (SessionActive)
            endSession();
        return;
    }

    statistics_.refreshStatistics();
    if (!SessionActive) {
        SessionActive = true;
        // The totals may be large already, so this tick pushes no sample: with 5000 here and 5600
        // at the next tick, the first sample counts 600 bytes.
        LastXmitBytes = statistics_.xmitCount(TotalsSlot);
        LastRecvBytes = statistics_.recvCount(TotalsSlot);
        SessionStartTick = clock_();
        lastElapsed_ = 0;
        return;
    }

    const std::int64_t xmit = statistics_.xmitCount(TotalsSlot);
    const std::int64_t recv = statistics_.recvCount(TotalsSlot);
    const std::int64_t curXmit = xmit - LastXmitBytes;
    const std::int64_t curRecv = recv - LastRecvBytes;
    LastXmitBytes = xmit;
    LastRecvBytes = recv;

    // The clock before the hang-up test, so the title shows the second of the hang-up.
    const std::int64_t elapsed = (clock_() - SessionStartTick) / 1000;
    host_.setSessionClock(elapsed);
    const std::int64_t previousElapsed = std::exchange(lastElapsed_, elapsed);

    if (host_.hangUpChecked()) {
        // The box holds minutes: 2 gives a limit of 120, so ticks at 119 and 121 seconds hang up
        // at 121. A limit of 0 does not fire, as no earlier tick lies below it.
        const std::int64_t limit = checkedMul(strToInt(toUtf8String(host_.editHangUpText())), 60);
        // The first tick at or past the limit hangs up, even when it came late;
        // a limit that was already behind at the previous tick never fires.
        if (previousElapsed < limit && elapsed >= limit) {
            // Ends the tick whatever the outcome, so no fetch is started on a line that was just
            // asked to go down.
            connection_.hangUp(ConnHandle, HangUpTimeoutMs, true);
            // Otherwise a line left up, or an owner passed over, goes unseen.
            if (const std::string& failure = connection_.hangUpFailure(); !failure.empty())
                log_.logLine(log_.timestamp() + QStringLiteral(" - Hang-up: ") +
                             toQString(failure));
            return;
        }
    }

    if (!keepAlive_.switchedOn())
        return;

    // The baselines above move on even while keep-alive is off, so switching it on does not bring
    // in the bytes of the time between as one large sample.
    const std::int64_t buffer = traffic_.PushSample(curRecv + curXmit);
    if (traffic_.BelowExpectedData(buffer)) {
        try {
            keepAlive_.startFetchFromTick();
        } catch (const std::exception&) {
            // A fetch the tick starts fails silently; its events say the rest.
        }
    }
    traffic_.ShowCurrentFigures(buffer);
}

} // namespace tevrin
