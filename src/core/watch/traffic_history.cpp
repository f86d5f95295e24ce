#include "core/watch/traffic_history.h"

#include "core/base/format.h"
#include "core/watch/status_tick.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tevrin {

namespace {

// value / 1024 with one decimal, halves rounded away from zero, worked on
// the integers so that 4300 bytes reads 4.2 and not what a float rounds to.
std::string kbWithOneDecimal(std::int64_t bytes, const std::string& decimalSeparator)
{
    const bool negative = bytes < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    // Tenths of a Kb, rounded: (magnitude * 10 + 512) / 1024 without overflow.
    const std::uint64_t whole = magnitude / 1024;
    const std::uint64_t rest = magnitude % 1024;
    std::uint64_t tenths = whole * 10 + (rest * 10 + 512) / 1024;
    const std::string digits = formatD(static_cast<std::int64_t>(tenths / 10));
    tenths %= 10;
    return (negative ? "-" : "") + digits + (decimalSeparator.empty() ? "." : decimalSeparator) +
           static_cast<char>('0' + tenths);
}

// m * 10^exponent as the shortest decimal: "0.5", "20", "0.002".
std::string decimal(std::int64_t m, int exponent, const std::string& decimalSeparator)
{
    if (m == 0)
        return "0";
    std::string digits = formatD(m);
    if (exponent >= 0)
        return digits + std::string(static_cast<std::size_t>(exponent), '0');
    const auto places = static_cast<std::size_t>(-exponent);
    if (digits.size() <= places)
        digits.insert(0, places + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - places);
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.empty())
        return whole;
    return whole + (decimalSeparator.empty() ? "." : decimalSeparator) + fraction;
}

// At most this many steps from 0 to the top: a few labels, readable at any size.
constexpr double MaxSteps = 5;

} // namespace

std::string spentLine(const KeepAliveSpending& spent, const std::string& decimalSeparator,
                      const std::string& when)
{
    return "Keep-alive: " + formatD(spent.fetches) +
           (spent.fetches == 1 ? " fetch, " : " fetches, ") +
           kbWithOneDecimal(spent.bytes, decimalSeparator) + " Kb " + when;
}

std::vector<std::string> trafficTextLines(const TrafficHistory& history,
                                          const std::string& decimalSeparator,
                                          std::int32_t secondsPerBar)
{
    const std::optional<std::int64_t> clock = history.sessionSeconds();
    std::vector<std::string> lines{
        clock ? "Session " + StatusTick::clockText(*clock) : std::string("No session"),
        spentLine(history.spentThisSession(), decimalSeparator, "this session"),
        spentLine(history.spentToday(), decimalSeparator, "today"),
    };
    if (secondsPerBar > 1)
        lines.push_back(formatD(secondsPerBar) + " s per bar");
    return lines;
}

double expectedKbPerSecond(const TrafficHistory& history)
{
    return barKbPerSecond(history.expectedBytes(), history.intervalSeconds());
}

double barKbPerSecond(std::int64_t bytes, std::int32_t secondsPerBar)
{
    return static_cast<double>(bytes) / (std::max<std::int32_t>(secondsPerBar, 1) * 1024.0);
}

RateAxis rateAxis(double largestKbPerSecond, const std::string& decimalSeparator)
{
    // Nothing to show (or nothing sensible): the axis of a rate of 1 Kb/s.
    const double largest =
        std::isfinite(largestKbPerSecond) && largestKbPerSecond > 0 ? largestKbPerSecond : 1;
    // The smallest step of the 1-2-5 series that reaches the largest rate in
    // at most MaxSteps steps; start a decade below the rough guess.
    int exponent = static_cast<int>(std::floor(std::log10(largest / MaxSteps))) - 1;
    constexpr std::array<std::int64_t, 3> Mantissas = {1, 2, 5};
    std::int64_t mantissa = 1;
    double step = 1;
    std::int64_t count = 0;
    for (bool found = false; !found; ++exponent) {
        for (const std::int64_t m : Mantissas) {
            step = static_cast<double>(m) * std::pow(10.0, exponent);
            count = static_cast<std::int64_t>(std::ceil(largest / step));
            if (static_cast<double>(count) * step < largest)
                ++count;
            if (count <= static_cast<std::int64_t>(MaxSteps)) {
                mantissa = m;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    count = count < 1 ? 1 : count;
    RateAxis axis;
    axis.step = step;
    axis.top = static_cast<double>(count) * step;
    for (std::int64_t i = 0; i <= count; ++i)
        axis.labels.push_back(decimal(i * mantissa, exponent, decimalSeparator));
    return axis;
}

} // namespace tevrin
