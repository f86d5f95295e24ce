#pragma once

#include "core/watch/traffic_window.h"

#include <string>

// A traffic window's view that shows nothing: the benchmarks time the window,
// not its labels. The window is as long as `interval` says when it is built.
class NullTrafficView : public tevrin::TrafficView {
public:
    std::string interval = "300";
    std::string editByteCheckText() const override { return "80"; }
    std::string editIntervalText() const override { return interval; }
    void setGroupBoxCaption(const std::string&) override {}
    void setLabelExpectData(const std::string&) override {}
    void setLabelExpectBandwidth(const std::string&) override {}
    void setLabelCurrentData(const std::string&) override {}
    void setLabelCurrentBandwidth(const std::string&) override {}
};
