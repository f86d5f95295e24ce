#include "idlewatch/traffic_window.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/intconv.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tevrin {

namespace {

constexpr std::int32_t DefaultInterval = 300;
constexpr std::int64_t BytesPerKb = 1024;

// The window length a box's text asks for: 0 stands for the default, and
// lengths we will not allocate are refused before anything changes.
std::int32_t windowLengthOf(const QString& text)
{
    const std::int32_t length = StrToInt(text);
    if (length == 0)
        return DefaultInterval;
    if (length < 0 || length > TrafficWindow::MaxInterval)
        throw RangeError(QStringLiteral("Window length must be between 0 and %1 seconds")
                             .arg(TrafficWindow::MaxInterval));
    return length;
}

} // namespace

TrafficWindow::TrafficWindow(TrafficView& view, QLocale locale)
    : view_(view), locale_(std::move(locale))
{
}

void TrafficWindow::InitTrafficWindow()
{
    byteCheck_ = StrToInt(view_.editByteCheckText());
    resizeSamples(windowLengthOf(view_.editIntervalText()));
    showCaption();
    showExpectData();
    showExpectBandwidth();
    ShowCurrentFigures(0);
}

void TrafficWindow::EditIntervalChange()
{
    resizeSamples(windowLengthOf(view_.editIntervalText()));
    showCaption();
    showExpectBandwidth();
}

void TrafficWindow::EditByteCheckChange()
{
    byteCheck_ = StrToInt(view_.editByteCheckText());
    showExpectData();
    showExpectBandwidth();
}

void TrafficWindow::ClearSamples()
{
    requireSamples();
    pages_.empty(used_ * sizeof(std::int32_t));
    oldest_ = 0;
    used_ = 0;
    total_ = 0;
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
    const std::int32_t dropped = slot < used_ ? samples[slot] : 0;
    total_ += std::int64_t{value} - dropped;
    samples[slot] = value;
    used_ = std::max(used_, slot + 1);
    oldest_ = slot + 1 == length_ ? 0 : slot + 1;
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
    view_.setLabelCurrentData(
        QStringLiteral("Current data %1 Kb").arg(FormatF(total, BytesPerKb, locale_)));
    view_.setLabelCurrentBandwidth(QStringLiteral("Current bandwidth average %1 Kb/s")
                                       .arg(FormatF(total, BytesPerKb * interval_, locale_)));
}

std::vector<std::int32_t> TrafficWindow::TevrinData() const
{
    std::vector<std::int32_t> data(length_, 0);
    copyOldestFirst(data.data(), length_);
    return data;
}

// Copies the `count` oldest samples, oldest first, to `to`, which must read as
// zero: the slots never written are skipped, so their zeros are neither read
// nor written. Returns the sum of the samples copied and the end of the part
// of `to` that was written.
TrafficWindow::Copied TrafficWindow::copyOldestFirst(std::int32_t* to, std::size_t count) const
{
    const std::int32_t* const from = ring();
    Copied copied{0, 0};
    // Slots [first, last) of the ring, which start at place `at` of the window.
    const auto copyRun = [&](std::size_t first, std::size_t last, std::size_t at) {
        if (at >= count || first == last)
            return;
        const std::size_t n = std::min(last - first, count - at);
        for (std::size_t i = 0; i < n; ++i) {
            to[at + i] = from[first + i];
            copied.total += from[first + i];
        }
        copied.end = at + n;
    };
    // Oldest first: the written slots from oldest_ on, then the unwritten
    // ones (zeros), then the newest samples at the start of the ring.
    copyRun(oldest_, used_, 0);
    copyRun(0, oldest_, length_ - oldest_);
    return copied;
}

void TrafficWindow::resizeSamples(std::int32_t length)
{
    const auto size = static_cast<std::size_t>(length);
    if (length_ == size) {
        interval_ = length;
        return;
    }
    // Build the new window aside (this is where allocation can fail) and only
    // then commit it, so a failure leaves the length and the samples as they
    // were. The oldest samples keep their places; new slots at the newest end
    // start empty.
    ZeroPages resized(size * sizeof(std::int32_t));
    const Copied copied =
        copyOldestFirst(static_cast<std::int32_t*>(resized.data()), std::min(length_, size));
    pages_ = std::move(resized);
    length_ = size;
    oldest_ = 0;
    used_ = copied.end;
    total_ = copied.total;
    interval_ = length;
}

// Before InitTrafficWindow has sized the samples there is no window to work on.
void TrafficWindow::requireSamples() const
{
    if (length_ != static_cast<std::size_t>(interval_))
        throw RangeError();
}

void TrafficWindow::showCaption()
{
    view_.setGroupBoxCaption(QStringLiteral(" Last %1 seconds ").arg(FormatD(interval_)));
}

void TrafficWindow::showExpectData()
{
    view_.setLabelExpectData(QStringLiteral("Expect data %1 Kb").arg(FormatD(byteCheck_)));
}

void TrafficWindow::showExpectBandwidth()
{
    view_.setLabelExpectBandwidth(QStringLiteral("Expect bandwidth average %1 Kb/s")
                                      .arg(FormatF(byteCheck_, interval_, locale_)));
}

} // namespace tevrin
