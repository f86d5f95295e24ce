/*
 * Counts fetches and the bytes they move, once for the session and once for the local day, and
 * words the notices about failures and the line. A fetch is counted when it starts and its bytes
 * when it finishes. The day's figures are reached through todayNow(), which starts them afresh
 * when the date has changed. They survive a restart as one line of text, written by storedToday()
 * and read back by loadToday().
 */
#include "core/watch/keep_alive_ledger.h"

#include "core/base/format.h"
#include "core/base/shown_text.h"
#include "core/watch/status_tick.h"

#include <charconv>
#include <utility>

namespace tevrin {

namespace {

// Must match the tip KeepAlive::ShowSwitchState sets while switched on, letter for letter, or
// shownTip would stop adding the session's line.
constexpr char SwitchOnTip[] = "Tevrin - Enable";

// The next run of decimal digits at `from` (and the space after it unless it
// ends the text), or none.
std::optional<std::int64_t> number(std::string_view text, std::size_t& from, bool last)
{
    const char* const begin = text.data() + from;
    const char* const end = text.data() + text.size();
    std::int64_t value = 0;
    // The first character must be a digit because from_chars would also take a minus sign; a
    // number too large for 64 bits is refused by its error code.
    if (begin == end || *begin < '0' || *begin > '9')
        return std::nullopt;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc())
        return std::nullopt;
    from = static_cast<std::size_t>(stop - text.data());
    if (last)
        return from == text.size() ? std::optional(value) : std::nullopt;
    if (from == text.size() || text[from] != ' ')
        return std::nullopt;
    ++from;
    return value;
}

} // namespace

KeepAliveLedger::KeepAliveLedger(LocalDay today, std::string decimalSeparator)
    : localDay_(std::move(today)), decimalSeparator_(std::move(decimalSeparator))
{
}

void KeepAliveLedger::sessionBegan()
{
    session_ = {};
}

void KeepAliveLedger::fetchStarted()
{
    ++session_.fetches;
    ++todayNow().fetches;
}

std::optional<std::string> KeepAliveLedger::fetchFinished(bool ok, bool interrupted, int code,
                                                          std::string_view description,
                                                          std::int64_t bytes)
{
    session_.bytes += bytes;
    todayNow().bytes += bytes;
    if (interrupted)
        return std::nullopt;
    if (ok) {
        failuresInARow_ = 0;
        return std::nullopt;
    }
    // Only the second failure in a row gives a notice: the third and later ones stay silent until
    // a success resets the count. An interrupted fetch has returned above and neither adds to the
    // run nor ends it.
    if (++failuresInARow_ != 2)
        return std::nullopt;
    return "Keep-alive fetches failed twice in a row: " + formatD(code) + ": " +
           shown::outsideLine(description);
}

KeepAliveSpending KeepAliveLedger::today() const
{
    return todayNow();
}

KeepAliveSpending& KeepAliveLedger::todayNow() const
{
    // The date is asked on each call, so a fetch running over midnight counts as a fetch of the
    // old day while its bytes go to the new one.
    const std::int32_t day = localDay_();
    if (day != day_) {
        day_ = day;
        today_ = {};
    }
    return today_;
}

std::string KeepAliveLedger::storedToday() const
{
    // Must come before day_ is read, since todayNow() brings day_ up to date as well. Day 20000
    // with 3 fetches and 4512 bytes gives "20000 3 4512".
    const KeepAliveSpending spent = todayNow();
    return formatD(day_) + ' ' + formatD(spent.fetches) + ' ' + formatD(spent.bytes);
}

void KeepAliveLedger::loadToday(std::string_view stored)
{
    KeepAliveSpending& spent = todayNow();
    std::size_t at = 0;
    const std::optional<std::int64_t> day = number(stored, at, false);
    const std::optional<std::int64_t> fetches = day ? number(stored, at, false) : std::nullopt;
    const std::optional<std::int64_t> bytes = fetches ? number(stored, at, true) : std::nullopt;
    // A text that is malformed or from another day changes nothing. One that fits replaces today's
    // figures and does not add to them, so load it before counting the first fetch.
    if (bytes && *day == day_)
        spent = {*fetches, *bytes};
}

std::string KeepAliveLedger::shownTip(const std::string& tip, bool switchOn) const
{
    // Fetches that never reached a server (no name, no route) spent nothing
    // worth a line; the tip stays the switch's own, as it always read.
    if (!switchOn || tip != SwitchOnTip || session_.fetches == 0 || session_.bytes == 0)
        return tip;
    return tip + '\n' + spentLine(session_, decimalSeparator_, "this session");
}

std::string hungUpNotice(std::int64_t minutes)
{
    return "The line was hung up after " + formatD(minutes) + " minutes.";
}

std::string hangUpFailedNotice(const std::string& failure)
{
    return "The line could not be hung up: " + failure;
}

std::string droppedNotice(std::int64_t elapsedSeconds)
{
    return "The line dropped after " + StatusTick::clockText(elapsedSeconds) + '.';
}

} // namespace tevrin
