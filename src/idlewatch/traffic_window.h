#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace tevrin {

// What the traffic window reads from and writes to the main window.
class TrafficView {
public:
    virtual ~TrafficView() = default;
    virtual QString editByteCheckText() const = 0;
    virtual QString editIntervalText() const = 0;
    virtual void setGroupBoxCaption(const QString& text) = 0;
    virtual void setLabelExpectData(const QString& text) = 0;
    virtual void setLabelExpectBandwidth(const QString& text) = 0;
    virtual void setLabelCurrentData(const QString& text) = 0;
    virtual void setLabelCurrentBandwidth(const QString& text) = 0;
};

// The sliding window of per-second byte counts over the last TevrinInterval
// seconds, its threshold TevrinByteCheck (Kb) and the five texts that show them.
class TrafficWindow {
public:
    // Longest window accepted: one leap year of seconds.
    static constexpr std::int32_t MaxInterval = 366 * 24 * 3600;

    TrafficWindow(TrafficView& view, QLocale locale);

    void InitTrafficWindow();
    void EditIntervalChange();  // also the change handler of EditHangUp
    void EditByteCheckChange();
    void ClearSamples();
    // Pushes one second's bytes; returns the window's new total.
    std::int64_t PushSample(std::int64_t sample);
    bool BelowExpectedData(std::int64_t total) const;
    void ShowCurrentFigures(std::int64_t total);

    std::int32_t TevrinByteCheck() const { return byteCheck_; }
    std::int32_t TevrinInterval() const { return interval_; }
    // The samples, oldest first (element 0) to newest.
    std::vector<std::int32_t> TevrinData() const;

private:
    // (implementation state)
    TrafficView& view_;
    QLocale locale_;
    std::int32_t byteCheck_ = 80;
    std::int32_t interval_ = 300;
};

} // namespace tevrin
