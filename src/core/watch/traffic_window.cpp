#include "core/watch/traffic_window.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/intconv.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace tevrin {

namespace {

constexpr std::int64_t BytesPerKb = 1024;

// The window length a box's text asks for: 0 stands for the default, and
// lengths we will not allocate are refused before anything changes.
std::int32_t windowLengthOf(std::string_view text)
{
    const std::int32_t length = strToInt(text);
    if (length == 0)
        return DefaultIntervalSeconds;
    if (length < 0 || length > TrafficWindow::MaxInterval)
        throw RangeError("Window length must be between 0 and " +
                         formatD(TrafficWindow::MaxInterval) + " seconds");
    return length;
}

// n / d rounded down, for d > 0 (the window's seconds start below 0).
std::int64_t floorDiv(std::int64_t n, std::int64_t d)
{
    return n >= 0 ? n / d : -((-n - 1) / d) - 1;
}

// The largest divisor d' >= d with floorDiv(n, d') == floorDiv(n, d).
std::int64_t lastSameQuotient(std::int64_t n, std::int64_t d)
{
    // Below 0, floorDiv(n, d) is -((-n - 1) / d) - 1: it moves as (-n - 1) / d does.
    const std::int64_t m = n >= 0 ? n : -n - 1;
    const std::int64_t q = m / d;
    return q == 0 ? std::numeric_limits<std::int64_t>::max() : m / q;
}

// How many slots forward slot `to` lies from slot `from` in a ring.
std::size_t distance(std::size_t from, std::size_t to, std::size_t length)
{
    return to >= from ? to - from : to + length - from;
}

} // namespace

TrafficWindow::TrafficWindow(TrafficView& view, const LocaleFormats& formats,
                             const ZeroedMemory& memory)
    : view_(view), decimalSeparator_(formats.decimalSeparator()), memory_(memory)
{
}

void TrafficWindow::InitTrafficWindow()
{
    byteCheck_ = strToInt(view_.editByteCheckText());
    resizeSamples(windowLengthOf(view_.editIntervalText()));
    showCaption();
    showExpectData();
    showExpectBandwidth();
    ShowCurrentFigures(0);
    view_.historyChanged();
}

void TrafficWindow::EditIntervalChange(std::string_view intervalText)
{
    const std::size_t before = length_;
    resizeSamples(windowLengthOf(intervalText));
    showCaption();
    showExpectBandwidth();
    if (length_ != before)
        view_.historyChanged();
}

void TrafficWindow::EditByteCheckChange(std::string_view byteCheckText)
{
    const std::int32_t before = byteCheck_;
    byteCheck_ = strToInt(byteCheckText);
    showExpectData();
    showExpectBandwidth();
    if (byteCheck_ != before)
        view_.historyChanged();
}

void TrafficWindow::ClearSamples()
{
    requireSamples();
    pages_->empty();
    oldest_ = 0;
    runStart_ = 0;
    runCount_ = 0;
    total_ = 0;
    pushed_ = 0;
    marks_.clear();
    view_.historyChanged();
}

std::int64_t TrafficWindow::PushSample(std::int64_t sample)
{
    requireSamples();
    std::int32_t* const samples = ring();
    const std::size_t slot = oldest_;
    const bool fits = sample >= std::numeric_limits<std::int32_t>::min() &&
                      sample <= std::numeric_limits<std::int32_t>::max();
    // The oldest slot becomes the newest. A sample that does not fit still
    // moves the window on, and the newest place repeats the previous newest.
    const std::int32_t value =
        fits ? static_cast<std::int32_t>(sample) : samples[slot == 0 ? length_ - 1 : slot - 1];
    // An unwritten slot holds 0; not reading it spares a fault on its page.
    const bool inRun = distance(runStart_, slot, length_) < runCount_;
    total_ += std::int64_t{value} - (inRun ? samples[slot] : 0);
    samples[slot] = value;
    if (!inRun)
        extendRun(slot);
    oldest_ = slot + 1 == length_ ? 0 : slot + 1;
    ++pushed_;
    dropMarksBefore(pushed_ - static_cast<std::int64_t>(length_));
    view_.historyChanged();
    if (!fits)
        throw RangeError();
    return total_;
}

bool TrafficWindow::BelowExpectedData(std::int64_t total) const
{
    return total < std::int64_t{byteCheck_} * BytesPerKb;
}

void TrafficWindow::ShowCurrentFigures(std::int64_t total)
{
    // Formatting both figures is most of what a tick costs; a window in the
    // tray shows them only when it is opened.
    if (!view_.currentFiguresShown()) {
        owedFigures_ = OwedFigures{total, interval_};
        return;
    }
    owedFigures_.reset();
    writeCurrentFigures(total, interval_);
}

void TrafficWindow::ShowOwedFigures()
{
    if (const std::optional<OwedFigures> owed = std::exchange(owedFigures_, std::nullopt))
        writeCurrentFigures(owed->total, owed->interval);
}

void TrafficWindow::writeCurrentFigures(std::int64_t total, std::int32_t interval)
{
    view_.setLabelCurrentData("Current data " + formatF(total, BytesPerKb, decimalSeparator_) +
                              " Kb");
    view_.setLabelCurrentBandwidth("Current bandwidth average " +
                                   formatF(total, BytesPerKb * interval, decimalSeparator_) +
                                   " Kb/s");
}

std::vector<std::int32_t> TrafficWindow::TevrinData() const
{
    std::vector<std::int32_t> data(length_, 0);
    for (const Places& places : writtenPlaces(length_))
        copyPlaces(places, data.data(), 0, length_);
    return data;
}

TrafficBars TrafficWindow::bars(std::int32_t maxBars) const
{
    TrafficBars result;
    if (length_ == 0)
        return result;
    const auto length = static_cast<std::int64_t>(length_);
    const std::int64_t start = pushed_ - length;
    const std::int64_t last = pushed_ - 1;
    const std::int64_t most = std::max<std::int64_t>(maxBars, 1);
    std::int64_t per = (length + most - 1) / most;
    if (most == 1) {
        // No bar on the seconds' grid may hold a window that straddles it:
        // the one bar is the window itself.
        per = length;
        result.firstSecond = start;
    } else {
        // The fewest seconds per bar whose bars on the grid fit in maxBars.
        // The count only changes where one of the two quotients does, so
        // the search steps from one such place to the next; it ends by
        // ceil(length / (maxBars - 1)) seconds, whose bars always fit.
        while (floorDiv(last, per) - floorDiv(start, per) + 1 > most)
            per = std::min(lastSameQuotient(last, per), lastSameQuotient(start, per)) + 1;
        result.firstSecond = floorDiv(start, per) * per;
    }
    result.secondsPerBar = static_cast<std::int32_t>(per);
    result.bytes.assign(static_cast<std::size_t>((last - result.firstSecond) / per + 1), 0);

    const std::int32_t* const samples = ring();
    for (const Places& places : writtenPlaces(length_)) {
        std::size_t place = places.first;
        std::size_t slot = oldest_ + place;
        slot -= slot >= length_ ? length_ : 0;
        while (place < places.last) {
            const std::int64_t bar =
                (start + static_cast<std::int64_t>(place) - result.firstSecond) / per;
            const auto barEnd =
                static_cast<std::size_t>(result.firstSecond + (bar + 1) * per - start);
            std::size_t left = std::min(places.last, barEnd) - place;
            place += left;
            std::int64_t sum = 0;
            while (left > 0) {
                const std::size_t run = std::min(left, length_ - slot);
                for (std::size_t i = 0; i < run; ++i)
                    sum += samples[slot + i];
                slot += run;
                slot -= slot == length_ ? length_ : 0;
                left -= run;
            }
            result.bytes[static_cast<std::size_t>(bar)] += sum;
        }
    }
    return result;
}

void TrafficWindow::markFetch()
{
    if (pushed_ == 0 || (!marks_.empty() && marks_.back() == pushed_ - 1))
        return;
    marks_.push_back(pushed_ - 1);
    view_.historyChanged();
}

void TrafficWindow::dropMarksBefore(std::int64_t second)
{
    while (!marks_.empty() && marks_.front() < second)
        marks_.pop_front();
}

// Grows the run to take in `slot`, on the side that passes over fewer
// unwritten slots; a run that started empty starts there.
void TrafficWindow::extendRun(std::size_t slot)
{
    if (runCount_ == 0) {
        runStart_ = slot;
        runCount_ = 1;
        return;
    }
    const std::size_t upTo = distance(runStart_, slot, length_) + 1;
    const std::size_t downTo = distance(slot, runStart_, length_) + runCount_;
    if (downTo < upTo) {
        runStart_ = slot;
        runCount_ = downTo;
    } else {
        runCount_ = upTo;
    }
}

// The places among the `count` oldest that can hold a sample other than 0:
// the run seen from the oldest place, cut at `count`. A run that wraps past
// the newest place shows as two pieces, the one at the oldest end first.
std::array<TrafficWindow::Places, 2> TrafficWindow::writtenPlaces(std::size_t count) const
{
    std::array<Places, 2> pieces{};
    if (runCount_ == 0)
        return pieces;
    const std::size_t first = distance(oldest_, runStart_, length_);
    const std::size_t end = first + runCount_;
    if (end > length_)
        pieces[0] = {0, std::min(end - length_, count)};
    if (first < count)
        pieces[1] = {first, std::min(end, count)};
    return pieces;
}

// Copies the samples at `places` into `to`, a ring of `toLength` slots whose
// oldest place is slot `toOldest`, and returns their sum.
std::int64_t TrafficWindow::copyPlaces(Places places, std::int32_t* to, std::size_t toOldest,
                                       std::size_t toLength) const
{
    if (places.first >= places.last)
        return 0;
    const std::int32_t* const from = ring();
    std::size_t source = oldest_ + places.first;
    source -= source >= length_ ? length_ : 0;
    std::size_t target = toOldest + places.first;
    target -= target >= toLength ? toLength : 0;
    std::int64_t sum = 0;
    for (std::size_t place = places.first; place < places.last; ++place) {
        to[target] = from[source];
        sum += from[source];
        source = source + 1 == length_ ? 0 : source + 1;
        target = target + 1 == toLength ? 0 : target + 1;
    }
    return sum;
}

void TrafficWindow::resizeSamples(std::int32_t length)
{
    const auto size = static_cast<std::size_t>(length);
    if (length_ == size) {
        interval_ = length;
        return;
    }
    // The marks stay with their samples' places: growing adds places at the
    // newest end (the marked seconds move back), shrinking cuts them there.
    std::deque<std::int64_t> marks;
    const std::int64_t shift = static_cast<std::int64_t>(length_) - static_cast<std::int64_t>(size);
    for (const std::int64_t mark : marks_) {
        const std::int64_t moved = mark + shift;
        if (moved >= pushed_ - static_cast<std::int64_t>(size) && moved < pushed_)
            marks.push_back(moved);
    }
    // Build the new window aside (this is where allocation can fail) and only
    // then commit it, so a failure leaves the length and the samples as they
    // were. The oldest samples keep their places; new slots at the newest end
    // start empty.
    std::unique_ptr<ZeroedBlock> resized = memory_.allocate(size * sizeof(std::int32_t));
    const std::array<Places, 2> pieces = writtenPlaces(std::min(length_, size));
    const Places& oldEnd = pieces[0];
    const Places& rest = pieces[1];
    // Only the written places are copied, laid out so that they form one run
    // from slot 0: across the unwritten places between the pieces, or around
    // the newest end, whichever passes over fewer.
    std::size_t runFirst = 0;
    std::size_t runCount = 0;
    if (rest.first < rest.last) {
        runFirst = rest.first;
        runCount = rest.last - rest.first;
        if (oldEnd.first < oldEnd.last) {
            const std::size_t around = runCount + (size - rest.last) + oldEnd.last;
            runFirst = around < rest.last ? rest.first : 0;
            runCount = std::min(around, rest.last);
        }
    } else if (oldEnd.first < oldEnd.last) {
        runCount = oldEnd.last;
    }
    const std::size_t oldest = runFirst == 0 ? 0 : size - runFirst;
    auto* const to = static_cast<std::int32_t*>(resized->data());
    const std::int64_t total =
        copyPlaces(oldEnd, to, oldest, size) + copyPlaces(rest, to, oldest, size);
    pages_ = std::move(resized);
    length_ = size;
    oldest_ = oldest;
    runStart_ = 0;
    runCount_ = runCount;
    total_ = total;
    interval_ = length;
    marks_ = std::move(marks);
}

// Before InitTrafficWindow has sized the samples there is no window to work on.
void TrafficWindow::requireSamples() const
{
    if (length_ != static_cast<std::size_t>(interval_))
        throw RangeError();
}

void TrafficWindow::showCaption()
{
    view_.setGroupBoxCaption(" Last " + formatD(interval_) + " seconds ");
}

void TrafficWindow::showExpectData()
{
    view_.setLabelExpectData("Expect data " + formatD(byteCheck_) + " Kb");
}

void TrafficWindow::showExpectBandwidth()
{
    view_.setLabelExpectBandwidth("Expect bandwidth average " +
                                  formatF(byteCheck_, interval_, decimalSeparator_) + " Kb/s");
}

} // namespace tevrin
