/*
 * Each timer tick turns the dial-up connection's state and byte counters into log lines, session
 * events and traffic samples. StartStatusTick must succeed first, since it starts the timer only
 * once statistics are running. TimerStatusTimer then refreshes the connection, opens or ends the
 * session as the state changes, and on later connected ticks measures the bytes moved since the
 * tick before. Those feed the traffic window, whose sum decides whether a keep-alive fetch starts.
 * A due hang-up or an exception cuts the tick short before that.
 */
#include "core/watch/status_tick.h"

#include "core/base/checked.h"
#include "core/base/format.h"
#include "core/base/intconv.h"
#include "core/dialup/dialup.h"
#include "core/watch/keep_alive_trigger.h"
#include "core/watch/log_view.h"
#include "core/watch/traffic_window.h"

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
        log_.logLine("RAS is not installed.");
        return;
    }
    log_.logLine(connection_.DUNInfo() + " (" + connection_.DUNVersion() + ')');

    if (statistics_.startStatistics(true, true)) {
        host_.startStatusTimer();
        return;
    }
    // The second attempt runs with PDH switched on; if it fails too, the reason is logged and no
    // timer starts.
    statistics_.setUsePDH(true);
    if (statistics_.startStatistics(true, true)) {
        host_.startStatusTimer();
        return;
    }
    const std::string& reason = statistics_.errInfo();
    log_.logLine(reason.empty() ? std::string("No Performance Statistics Available.") : reason);
}

void StatusTick::endSession(std::int32_t state)
{
    SessionActive = false;
    LastXmitBytes = 0;
    LastRecvBytes = 0;
    statistics_.resetStatistics();
    traffic_.ClearSamples();
    host_.sessionEnded();
    // lastElapsed_ is still the ended session's here, because only the next session's first tick
    // resets it.
    if (state == StateNoConnection && !hungUpHere_)
        host_.lineDropped(lastElapsed_);
}

std::string StatusTick::sessionTitle(std::int64_t elapsed)
{
    return "Tevrin - " + clockText(elapsed);
}

std::string StatusTick::clockText(std::int64_t elapsed)
{
    // At least two digits; the hours may take more.
    const auto two = [](std::int64_t v) {
        std::string digits = formatD(v);
        return digits.size() < 2 ? '0' + digits : digits;
    };
    // 3725 seconds give 01:02:05, and 360000 give 100:00:00.
    return two(elapsed / 3600) + ':' + two((elapsed % 3600) / 60) + ':' + two(elapsed % 60);
}

void StatusTick::TimerStatusTimer()
{
    connection_.refreshConnections();
    ConnHandle = connection_.currentHandle();
    statistics_.setSlotConnection(WatchedSlot, ConnHandle);
    connection_.readStatus(ConnHandle);

    // The state line comes first, whatever the switches say.
    const std::int32_t state = connection_.stateCode();
    if (state != LastConnState) {
        LastConnState = state;
        log_.logLine(formatD(state) + ' ' + connection_.stateText());
    }

    if (state != StateConnected) {
        if (SessionActive)
            endSession(state);
        return;
    }

    statistics_.refreshStatistics();
    // The first connected tick only records the starting counts, so bytes counted before the
    // session never become a sample.
    if (!SessionActive) {
        SessionActive = true;
        LastXmitBytes = statistics_.xmitCount(TotalsSlot);
        LastRecvBytes = statistics_.recvCount(TotalsSlot);
        SessionStartTick = clock_();
        lastElapsed_ = 0;
        hungUpHere_ = false;
        host_.sessionBegan();
        return;
    }

    const std::int64_t xmit = statistics_.xmitCount(TotalsSlot);
    const std::int64_t recv = statistics_.recvCount(TotalsSlot);
    const std::int64_t curXmit = xmit - LastXmitBytes;
    const std::int64_t curRecv = recv - LastRecvBytes;
    // The counts move on even when keep-alive is off, so switching it on later does not bring one
    // huge sample.
    LastXmitBytes = xmit;
    LastRecvBytes = recv;

    // The clock before the hang-up test, so the title shows the second of the hang-up.
    const std::int64_t elapsed = (clock_() - SessionStartTick) / 1000;
    host_.setSessionClock(elapsed);
    const std::int64_t previousElapsed = std::exchange(lastElapsed_, elapsed);

    if (host_.hangUpChecked()) {
        // With 10 minutes the limit is 600: ticks at 599 and 602 fire, while a limit lowered to
        // 300 at 602 does not. A limit of 0 never fires, as no previous value lies below it.
        const std::int64_t limit = checkedMul(strToInt(host_.editHangUpText()), 60);
        // The first tick at or past the limit hangs up, even when it came late;
        // a limit that was already behind at the previous tick never fires.
        if (previousElapsed < limit && elapsed >= limit) {
            connection_.hangUp(ConnHandle, HangUpTimeoutMs, true);
            // Otherwise a line left up, or an owner passed over, goes unseen.
            const std::string failure = connection_.hangUpFailure();
            if (!failure.empty())
                log_.logLine(log_.timestamp() + " - Hang-up: " + failure);
            // After a failure this stays false, so a later loss of the connection is still
            // reported as a drop. The next tick does not retry, being already past the limit.
            hungUpHere_ = failure.empty();
            host_.lineHungUp(limit / 60, failure);
            return;
        }
    }

    if (!keepAlive_.switchedOn())
        return;

    const std::int64_t buffer = traffic_.PushSample(curRecv + curXmit);
    // With 2 Kb expected, a window sum of 2047 bytes starts a fetch and 2048 does not.
    if (traffic_.BelowExpectedData(buffer)) {
        try {
            keepAlive_.startFetchFromTick();
        } catch (const std::exception&) {
            // A fetch the tick starts fails silently; its events say the rest.
        }
    }
    // Reached even when the fetch threw; the sum shown was taken before the fetch started.
    traffic_.ShowCurrentFigures(buffer);
}

} // namespace tevrin
