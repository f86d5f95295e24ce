// ns per PushSample of the traffic window (a ring buffer with a running total)
// next to the straightforward window that moves every sample on each push,
// at window lengths from five minutes to ten million seconds.

#include "idlewatch/traffic_window.h"

#include <QLocale>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

class NullView : public tevrin::TrafficView {
public:
    QString interval;
    QString editByteCheckText() const override { return QStringLiteral("80"); }
    QString editIntervalText() const override { return interval; }
    void setGroupBoxCaption(const QString&) override {}
    void setLabelExpectData(const QString&) override {}
    void setLabelExpectBandwidth(const QString&) override {}
    void setLabelCurrentData(const QString&) override {}
    void setLabelCurrentBandwidth(const QString&) override {}
};

// The window as first written: every push moves all samples one place.
std::int64_t shiftingPush(std::vector<std::int32_t>& data, std::int64_t sample)
{
    std::int64_t buffer = 0;
    const std::size_t n = data.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        data[i] = data[i + 1];
        buffer += data[i];
    }
    if (sample < std::numeric_limits<std::int32_t>::min() ||
        sample > std::numeric_limits<std::int32_t>::max())
        throw std::range_error("Range check error");
    data[n - 1] = static_cast<std::int32_t>(sample);
    return buffer + sample;
}

void BM_PushSampleRing(benchmark::State& state)
{
    NullView view;
    view.interval = QString::number(state.range(0));
    tevrin::TrafficWindow window(view, QLocale::c());
    window.InitTrafficWindow();
    std::int64_t sample = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.PushSample(sample));
        sample = (sample + 1) & 4095;
    }
    state.counters["window"] = static_cast<double>(state.range(0));
}

void BM_PushSampleShifting(benchmark::State& state)
{
    std::vector<std::int32_t> data(static_cast<std::size_t>(state.range(0)), 0);
    std::int64_t sample = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shiftingPush(data, sample));
        benchmark::ClobberMemory();
        sample = (sample + 1) & 4095;
    }
    state.counters["window"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_PushSampleRing)->Arg(300)->Arg(86'400)->Arg(1'000'000)->Arg(10'000'000);
BENCHMARK(BM_PushSampleShifting)->Arg(300)->Arg(86'400)->Arg(1'000'000);
// Each push moves ten million samples: a few dozen pushes are enough.
BENCHMARK(BM_PushSampleShifting)->Arg(10'000'000)->Iterations(30)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
