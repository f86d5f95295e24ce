#pragma once

#include "core/ports/clock.h"
#include "core/watch/traffic_history.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// What the keep-alive's own fetches cost, this session and today, and the
// rules that turn them into the tray tip's line and the desktop's word.
class KeepAliveLedger {
public:
    // `today` is asked whenever today's spending is counted or read; the
    // tip's line is written with `decimalSeparator`.
    KeepAliveLedger(LocalDay today, std::string decimalSeparator);

    // A new session of the line: its spending starts from nothing.
    void sessionBegan();
    // A fetch the tick started was accepted.
    void fetchStarted();
    // That fetch is over, ok or not, having moved `bytes` on its socket; an
    // interrupted one (the switch went off, the program closes) neither
    // fails nor succeeds. Returns the desktop's word when this is the second
    // failure in a row (once: the third says nothing; a success starts over).
    std::optional<std::string> fetchFinished(bool ok, bool interrupted, int code,
                                             std::string_view description, std::int64_t bytes);

    const KeepAliveSpending& session() const { return session_; }
    KeepAliveSpending today() const;

    // Today's spending as the store keeps it: "yyyymmdd fetches bytes". A
    // stored value that is malformed, or of another day, reads as nothing.
    std::string storedToday() const;
    void loadToday(std::string_view stored);

    // The tray tip for the tip the keep-alive set: the switch's own
    // "Tevrin - Enable", while the switch is on and this session's fetches
    // have moved bytes, gains the session's spending on a second line.
    std::string shownTip(const std::string& tip, bool switchOn) const;

private:
    // Today's count, started afresh when the day is not the one it counts.
    KeepAliveSpending& todayNow() const;

    LocalDay localDay_;
    std::string decimalSeparator_;
    KeepAliveSpending session_;
    mutable std::int32_t day_ = 0;
    mutable KeepAliveSpending today_;
    int failuresInARow_ = 0;
};

// The desktop's words for the line's events.
std::string hungUpNotice(std::int64_t minutes);
std::string hangUpFailedNotice(const std::string& failure);
std::string droppedNotice(std::int64_t elapsedSeconds);

} // namespace tevrin
