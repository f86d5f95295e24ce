#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tevrin {

// The window's seconds summed into bars, oldest first: bytes.back() holds the
// newest second. Bars are aligned on the seconds counted since the window was
// last emptied (bar i covers the seconds [firstSecond + i * secondsPerBar,
// firstSecond + (i + 1) * secondsPerBar) that lie in the window), so a bar
// keeps its seconds while the window slides; the first and the last bar may
// cover fewer seconds than the others. Every second of the window lies in
// exactly one bar: the bars' sum is the window's total.
struct TrafficBars {
    std::int32_t secondsPerBar = 1;
    std::int64_t firstSecond = 0;
    std::vector<std::int64_t> bytes;
};

// What the keep-alive's own fetches cost: how many were started and the
// bytes each moved on the line (its request and the whole response, headers
// included, as the socket sent and received them).
struct KeepAliveSpending {
    std::int64_t fetches = 0;
    std::int64_t bytes = 0;
    bool operator==(const KeepAliveSpending&) const = default;
};

// The line's recent traffic as the traffic picture draws it, read-only: the
// window's per-second samples, where the keep-alive's fetches started, what
// they spent and the session clock. Shells only read it; the core writes it.
class TrafficHistory {
public:
    virtual ~TrafficHistory() = default;

    // The window's length in seconds (TevrinInterval) and the bytes it must
    // hold (TevrinByteCheck Kb), whose per-second average is the expected line.
    virtual std::int32_t intervalSeconds() const = 0;
    virtual std::int64_t expectedBytes() const = 0;
    // Seconds written into the window since it was last emptied; the newest
    // sample is second secondsPushed() - 1.
    virtual std::int64_t secondsPushed() const = 0;
    // The window in at most maxBars bars (maxBars >= 1): one second each when
    // the window fits, else the fewest seconds per bar that fit it. Reads only
    // the seconds written, so a long, mostly empty window costs little.
    virtual TrafficBars bars(std::int32_t maxBars) const = 0;
    // The seconds (counted as secondsPushed counts them) at which the
    // keep-alive's fetches still inside the window started, oldest first.
    virtual std::vector<std::int64_t> fetchMarks() const = 0;
    // Since the line's session began (kept after it ends, until the next
    // begins), and since local midnight (kept across restarts).
    virtual KeepAliveSpending spentThisSession() const = 0;
    virtual KeepAliveSpending spentToday() const = 0;
    // The session clock in whole seconds; none while no session runs.
    virtual std::optional<std::int64_t> sessionSeconds() const = 0;
    // Whether the keep-alive switch is on, i.e. whether the window fills.
    virtual bool keepAliveOn() const = 0;
};

// "Keep-alive: 3 fetches, 4.2 Kb this session": the spending in Kb (1024
// bytes) with one decimal in the locale's separator; `when` ends it ("this
// session", "today"). One fetch is "1 fetch".
std::string spentLine(const KeepAliveSpending& spent, const std::string& decimalSeparator,
                      const std::string& when);

// The lines the picture writes above its plot: the session clock ("Session
// hh:mm:ss" or "No session"), the spentLine()s of this session and today,
// and "<n> s per bar" when a bar holds more than one second (secondsPerBar;
// 0 while no bars are drawn). At most MostTrafficTextLines of them.
std::vector<std::string> trafficTextLines(const TrafficHistory& history,
                                          const std::string& decimalSeparator,
                                          std::int32_t secondsPerBar);
inline constexpr std::size_t MostTrafficTextLines = 4;

// What the picture says in place of its bars while the keep-alive is off.
inline constexpr const char* TrafficOffText = "Keep-alive is off: the window fills while it is on.";

// The expected line's rate in Kb/s: the bytes the window must hold over its seconds.
double expectedKbPerSecond(const TrafficHistory& history);
// A bar's rate in Kb/s: its bytes over the seconds a bar holds.
double barKbPerSecond(std::int64_t bytes, std::int32_t secondsPerBar);

// A linear axis for the picture's rates, in Kb/s: from 0 to top, with a
// labelled tick every step, step being 1, 2 or 5 times a power of ten and
// top the first multiple of step at or above the largest rate (and above 0).
struct RateAxis {
    double top = 1;
    double step = 1;
    std::vector<std::string> labels; // "0", "0.5", "1", ... in the locale's separator
};
RateAxis rateAxis(double largestKbPerSecond, const std::string& decimalSeparator);

} // namespace tevrin
