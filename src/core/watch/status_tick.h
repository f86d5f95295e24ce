#pragma once

#include "core/dialup/dialup.h"
#include "core/ports/clock.h"

#include <cstdint>
#include <string>

namespace tevrin {

class KeepAliveTrigger;
class LogView;
class TrafficWindow;

// What the once-a-second tick reads from and writes to the main window,
// besides the log; texts in UTF-8.
class StatusTickHost {
public:
    virtual ~StatusTickHost() = default;
    // The session clock, whole seconds; its title is sessionTitle(elapsed).
    // A number, so that a window nobody sees needn't format it each second.
    virtual void setSessionClock(std::int64_t elapsedSeconds) = 0;
    virtual bool hangUpChecked() const = 0; // MenuHangUp's mark
    virtual std::string editHangUpText() const = 0;
    // Switches TimerStatus on; from then on TimerStatusTimer runs every second.
    virtual void startStatusTimer() = 0;
    // The line's session began, and ended (its clock stops).
    virtual void sessionBegan() {}
    virtual void sessionEnded() {}
    // The tick hung the line up after `minutes` (failure empty), or could
    // not (failure says why).
    virtual void lineHungUp(std::int64_t /*minutes*/, const std::string& /*failure*/) {}
    // A connected session ended with no connection left, and not by the
    // tick's own hang-up: the line dropped after the session clock's last
    // whole seconds.
    virtual void lineDropped(std::int64_t /*elapsedSeconds*/) {}
};

// The status tick: watches the dial-up line once a second, logs its state
// changes, runs the session clock in the title, hangs up after the set
// minutes and feeds the traffic window while keep-alive is on.
class StatusTick {
public:
    StatusTick(StatusTickHost& host, LogView& log, DialUpConnection& connection,
               DialUpStatistics& statistics, TrafficWindow& traffic, KeepAliveTrigger& keepAlive,
               MonotonicClock clock);

    // The first step of the main window's creation.
    void resetConnState() { LastConnState = StateNoConnection; }

    // The last step of the main window's creation: checks dial-up networking
    // and its statistics, logs what it found and switches the timer on.
    void StartStatusTick();
    // One tick. Throws what the conversion, the checked arithmetic or the
    // traffic window throw; the tick then ends where it threw.
    void TimerStatusTimer();

    std::uint32_t connHandle() const { return ConnHandle; }
    std::int32_t lastConnState() const { return LastConnState; }
    bool sessionActive() const { return SessionActive; }

    // "Tevrin - hh:mm:ss" for an elapsed time in whole seconds; hours don't wrap.
    static std::string sessionTitle(std::int64_t elapsedSeconds);
    // The same clock alone: "hh:mm:ss".
    static std::string clockText(std::int64_t elapsedSeconds);

private:
    void endSession(std::int32_t state);

    StatusTickHost& host_;
    LogView& log_;
    DialUpConnection& connection_;
    DialUpStatistics& statistics_;
    TrafficWindow& traffic_;
    KeepAliveTrigger& keepAlive_;
    MonotonicClock clock_;

    std::uint32_t ConnHandle = 0;
    std::int32_t LastConnState = StateNoConnection;
    bool SessionActive = false;
    std::int64_t LastXmitBytes = 0;
    std::int64_t LastRecvBytes = 0;
    std::int64_t SessionStartTick = 0;
    // Elapsed seconds seen by the previous connected tick of the session, so a
    // late tick cannot step over the hang-up second.
    std::int64_t lastElapsed_ = 0;
    // The tick hung this session up itself: its end is no drop.
    bool hungUpHere_ = false;
};

} // namespace tevrin
