#pragma once

#include "core/ports/zeroed_memory.h"
#include "core/watch/traffic_window.h"

#include <map>
#include <string>
#include <vector>

namespace tevrin::test {

// The five texts the traffic window writes.
enum class TrafficText {
    GroupBoxCaption,
    LabelExpectData,
    LabelExpectBandwidth,
    LabelCurrentData,
    LabelCurrentBandwidth,
};

// Stands in for the main window: the two edit boxes hold whatever the test
// puts there, and every text written is kept along with the order of writes.
// The tests hand the change handlers the boxes' texts, as the window does.
class FakeTrafficView : public TrafficView {
public:
    std::string byteCheck = "80";
    std::string interval = "300";

    std::map<TrafficText, std::string> texts;
    std::vector<TrafficText> writes;

    std::string text(TrafficText which) const
    {
        const auto it = texts.find(which);
        return it == texts.end() ? std::string() : it->second;
    }

    std::string editByteCheckText() const override { return byteCheck; }
    std::string editIntervalText() const override { return interval; }
    void setGroupBoxCaption(const std::string& text) override
    {
        record(TrafficText::GroupBoxCaption, text);
    }
    void setLabelExpectData(const std::string& text) override
    {
        record(TrafficText::LabelExpectData, text);
    }
    void setLabelExpectBandwidth(const std::string& text) override
    {
        record(TrafficText::LabelExpectBandwidth, text);
    }
    void setLabelCurrentData(const std::string& text) override
    {
        record(TrafficText::LabelCurrentData, text);
    }
    void setLabelCurrentBandwidth(const std::string& text) override
    {
        record(TrafficText::LabelCurrentBandwidth, text);
    }

private:
    void record(TrafficText which, const std::string& text)
    {
        texts[which] = text;
        writes.push_back(which);
    }
};

// The handlers as the window runs them, on the texts the boxes now hold.
inline void changeInterval(TrafficWindow& window, const FakeTrafficView& view)
{
    window.EditIntervalChange(view.interval);
}
inline void changeByteCheck(TrafficWindow& window, const FakeTrafficView& view)
{
    window.EditByteCheckChange(view.byteCheck);
}

// Where the core's tests keep the window's samples.
inline const HeapZeroedMemory heapMemory;

} // namespace tevrin::test
