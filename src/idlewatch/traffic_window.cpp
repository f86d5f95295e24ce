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
    std::fill(samples_.begin(), samples_.end(), 0);
    oldest_ = 0;
    total_ = 0;
}

std::int64_t TrafficWindow::PushSample(std::int64_t sample)
{
    requireSamples();
    const std::size_t size = samples_.size();
    const std::size_t slot = oldest_;
    const bool fits = sample >= std::numeric_limits<std::int32_t>::min() &&
                      sample <= std::numeric_limits<std::int32_t>::max();
    // The oldest slot becomes the newest. A sample that does not fit still
    // moves the window on, and the newest place repeats the previous newest.
    const std::int32_t value =
        fits ? static_cast<std::int32_t>(sample) : samples_[slot == 0 ? size - 1 : slot - 1];
    total_ += std::int64_t{value} - samples_[slot];
    samples_[slot] = value;
    oldest_ = slot + 1 == size ? 0 : slot + 1;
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
    std::vector<std::int32_t> data;
    data.reserve(samples_.size());
    const auto oldest = samples_.begin() + static_cast<std::ptrdiff_t>(oldest_);
    data.insert(data.end(), oldest, samples_.end());
    data.insert(data.end(), samples_.begin(), oldest);
    return data;
}

void TrafficWindow::resizeSamples(std::int32_t length)
{
    const auto size = static_cast<std::size_t>(length);
    if (samples_.size() == size) {
        interval_ = length;
        return;
    }
    // Build the new window aside (this is where allocation can fail) and only
    // then commit it, so a failure leaves the length and the samples as they
    // were. The oldest samples keep their places; new slots at the newest end
    // start empty.
    std::vector<std::int32_t> resized(size, 0);
    const std::size_t kept = std::min(samples_.size(), size);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        std::size_t from = oldest_ + i;
        if (from >= samples_.size())
            from -= samples_.size();
        resized[i] = samples_[from];
        total += resized[i];
    }
    samples_.swap(resized);
    oldest_ = 0;
    total_ = total;
    interval_ = length;
}

// Before InitTrafficWindow has sized the samples there is no window to work on.
void TrafficWindow::requireSamples() const
{
    if (samples_.size() != static_cast<std::size_t>(interval_))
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
