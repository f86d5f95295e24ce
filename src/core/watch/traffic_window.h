#pragma once

#include "core/ports/locale_formats.h"
#include "core/ports/zeroed_memory.h"
#include "core/settings/defaults.h"
#include "core/watch/traffic_history.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tevrin {

// What the traffic window reads from and writes to the main window, in UTF-8.
class TrafficView {
public:
    virtual ~TrafficView() = default;
    // The two boxes, read when the window is built from them.
    virtual std::string editByteCheckText() const = 0;
    virtual std::string editIntervalText() const = 0;
    virtual void setGroupBoxCaption(const std::string& text) = 0;
    virtual void setLabelExpectData(const std::string& text) = 0;
    virtual void setLabelExpectBandwidth(const std::string& text) = 0;
    virtual void setLabelCurrentData(const std::string& text) = 0;
    virtual void setLabelCurrentBandwidth(const std::string& text) = 0;
    // Whether the two current figures are seen now. While they are not, the
    // tick's figures wait, unformatted, for ShowOwedFigures.
    virtual bool currentFiguresShown() const { return true; }
    // What the traffic picture draws of the window changed: its samples, its
    // length, its threshold or its fetch marks.
    virtual void historyChanged() {}
};

// The sliding window of per-second byte counts over the last TevrinInterval
// seconds, its threshold TevrinByteCheck (Kb) and the five texts that show them.
class TrafficWindow {
public:
    // Longest window accepted: one leap year of seconds (31 622 400). Longer
    // windows are refused rather than allocated, which bounds the samples to
    // about 126 MB of address space, taken up only as seconds are written; no
    // dial-up session runs for a year anyway.
    static constexpr std::int32_t MaxInterval = 366 * 24 * 3600;

    // The figures take the locale's decimal separator as it is now; the
    // samples live in `memory`, which must outlive the window.
    TrafficWindow(TrafficView& view, const LocaleFormats& formats, const ZeroedMemory& memory);

    // InitTrafficWindow reads both boxes; the change handlers are handed the
    // text their box changed to. A text that is no integer throws
    // ConvertError, a window length below 0 or above MaxInterval RangeError
    // and a length that cannot be allocated std::bad_alloc; the value being
    // read, the samples and the texts then stay as they were (the steps of
    // InitTrafficWindow that already ran keep their results). ClearSamples
    // and PushSample throw RangeError until InitTrafficWindow has sized the
    // window.
    void InitTrafficWindow();
    void EditIntervalChange(
        std::string_view intervalText); // also EditHangUp's, with EditInterval's text
    void EditByteCheckChange(std::string_view byteCheckText);
    void ClearSamples();
    // Pushes one second's bytes; returns the window's new total. A sample
    // outside the signed 32-bit range throws RangeError after the window has
    // moved on, the newest element then repeating the previous newest value.
    std::int64_t PushSample(std::int64_t sample);
    bool BelowExpectedData(std::int64_t total) const;
    void ShowCurrentFigures(std::int64_t total);
    // Writes the figures ShowCurrentFigures kept back from a view that did
    // not show them, as they were then; the view calls it before they show.
    void ShowOwedFigures();

    std::int32_t TevrinByteCheck() const { return byteCheck_; }
    std::int32_t TevrinInterval() const { return interval_; }
    // The samples, oldest first (element 0) to newest.
    std::vector<std::int32_t> TevrinData() const;

    // Pushes since the window was built or last emptied; the newest place
    // holds second secondsPushed() - 1, so the window covers the seconds
    // [secondsPushed() - TevrinInterval(), secondsPushed()), those before 0
    // never written. A resize keeps the oldest places, and so moves the
    // seconds their samples (and marks) belong to.
    std::int64_t secondsPushed() const { return pushed_; }
    // The window summed into at most maxBars bars, as TrafficHistory::bars
    // says; only the written places are read.
    TrafficBars bars(std::int32_t maxBars) const;
    // Marks the newest second as the start of a keep-alive fetch. The marks
    // leave with their seconds, and all of them when the window is emptied.
    void markFetch();
    std::vector<std::int64_t> fetchMarks() const { return {marks_.begin(), marks_.end()}; }

private:
    // Places [first, last) of the window, 0 being the oldest.
    struct Places {
        std::size_t first = 0;
        std::size_t last = 0;
    };

    std::int32_t* ring() const { return static_cast<std::int32_t*>(pages_->data()); }
    void extendRun(std::size_t slot);
    std::array<Places, 2> writtenPlaces(std::size_t count) const;
    std::int64_t copyPlaces(Places places, std::int32_t* to, std::size_t toOldest,
                            std::size_t toLength) const;
    void resizeSamples(std::int32_t length);
    void dropMarksBefore(std::int64_t second);
    void requireSamples() const;
    void showCaption();
    void showExpectData();
    void showExpectBandwidth();
    void writeCurrentFigures(std::int64_t total, std::int32_t interval);

    TrafficView& view_;
    std::string decimalSeparator_;
    std::int32_t byteCheck_ = DefaultByteCheckKb;
    std::int32_t interval_ = DefaultIntervalSeconds;
    // A ring buffer of length_ slots: ring()[oldest_] is the oldest sample
    // and the others follow it cyclically, so a push overwrites one slot
    // instead of moving the whole window. The slots written since the ring
    // was built or emptied lie in one cyclic run of runCount_ slots from
    // runStart_; all others still read as zero, so copying skips them and
    // their pages are never touched. total_ is the sum of all samples, kept
    // as they change. Empty until InitTrafficWindow sizes it; afterwards
    // always interval_ long.
    const ZeroedMemory& memory_;
    std::unique_ptr<ZeroedBlock> pages_;
    std::size_t length_ = 0;
    std::size_t oldest_ = 0;
    std::size_t runStart_ = 0;
    std::size_t runCount_ = 0;
    std::int64_t total_ = 0;
    std::int64_t pushed_ = 0;
    // The marked seconds, oldest first, all inside the window.
    std::deque<std::int64_t> marks_;
    // Figures not yet written: the total, and the length it was averaged over.
    struct OwedFigures {
        std::int64_t total = 0;
        std::int32_t interval = 0;
    };
    std::optional<OwedFigures> owedFigures_;
};

} // namespace tevrin
