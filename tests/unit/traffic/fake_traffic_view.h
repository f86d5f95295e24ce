#pragma once

#include "idlewatch/traffic_window.h"

#include <QString>
#include <map>
#include <utility>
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
class FakeTrafficView : public TrafficView {
public:
    QString byteCheck = QStringLiteral("80");
    QString interval = QStringLiteral("300");

    std::map<TrafficText, QString> texts;
    std::vector<TrafficText> writes;

    QString text(TrafficText which) const
    {
        const auto it = texts.find(which);
        return it == texts.end() ? QString() : it->second;
    }

    QString editByteCheckText() const override { return byteCheck; }
    QString editIntervalText() const override { return interval; }
    void setGroupBoxCaption(const QString& text) override
    {
        record(TrafficText::GroupBoxCaption, text);
    }
    void setLabelExpectData(const QString& text) override
    {
        record(TrafficText::LabelExpectData, text);
    }
    void setLabelExpectBandwidth(const QString& text) override
    {
        record(TrafficText::LabelExpectBandwidth, text);
    }
    void setLabelCurrentData(const QString& text) override
    {
        record(TrafficText::LabelCurrentData, text);
    }
    void setLabelCurrentBandwidth(const QString& text) override
    {
        record(TrafficText::LabelCurrentBandwidth, text);
    }

private:
    void record(TrafficText which, const QString& text)
    {
        texts[which] = text;
        writes.push_back(which);
    }
};

} // namespace tevrin::test
