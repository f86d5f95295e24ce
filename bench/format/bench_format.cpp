// The figures the status tick and the traffic window format each second
// while the window shows.
//
//   BM_FormatF/<locale>      "%f" of a window's total in Kb, as the core gives it
//   BM_FormatFToQString/<locale>  the same, made the text a label takes
//   BM_FormatD               "%d" of a window's length
//   BM_ShowCurrentFigures/<locale>  both current figures of a tick, written
//       to a view that keeps its two labels
// Locales: C (".") and de_DE (",").

#include "core/base/format.h"
#include "core/watch/traffic_window.h"
#include "qt/qt_locale_formats.h"
#include "qt/qt_utf8.h"

#include <QLocale>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace {

QLocale localeOf(std::int64_t index)
{
    return index == 0 ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany);
}

const char* nameOf(std::int64_t index)
{
    return index == 0 ? "C" : "de_DE";
}

class LabelView : public tevrin::TrafficView {
public:
    QString currentData;
    QString currentBandwidth;
    std::string editByteCheckText() const override { return "80"; }
    std::string editIntervalText() const override { return "300"; }
    void setGroupBoxCaption(const std::string&) override {}
    void setLabelExpectData(const std::string&) override {}
    void setLabelExpectBandwidth(const std::string&) override {}
    // Converted as the main window does, which shows them as QString.
    void setLabelCurrentData(const std::string& text) override
    {
        currentData = tevrin::toQString(text);
    }
    void setLabelCurrentBandwidth(const std::string& text) override
    {
        currentBandwidth = tevrin::toQString(text);
    }
};

// Totals as a tick sees them: a few bytes to some megabytes over the window.
std::int64_t nextTotal(std::int64_t total)
{
    return (total * 31 + 1'234'567) % 50'000'000;
}

void BM_FormatF(benchmark::State& state)
{
    const std::string separator =
        tevrin::QtLocaleFormats(localeOf(state.range(0))).decimalSeparator();
    std::int64_t total = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tevrin::formatF(total, 1024, separator));
        total = nextTotal(total);
    }
    state.SetLabel(nameOf(state.range(0)));
}

void BM_FormatFToQString(benchmark::State& state)
{
    const std::string separator =
        tevrin::QtLocaleFormats(localeOf(state.range(0))).decimalSeparator();
    std::int64_t total = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tevrin::toQString(tevrin::formatF(total, 1024, separator)));
        total = nextTotal(total);
    }
    state.SetLabel(nameOf(state.range(0)));
}

void BM_FormatD(benchmark::State& state)
{
    std::int64_t value = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tevrin::formatD(value));
        value = nextTotal(value);
    }
}

void BM_ShowCurrentFigures(benchmark::State& state)
{
    LabelView view;
    const tevrin::HeapZeroedMemory memory;
    tevrin::TrafficWindow window(view, tevrin::QtLocaleFormats(localeOf(state.range(0))), memory);
    window.InitTrafficWindow();
    std::int64_t total = 1;
    for (auto _ : state) {
        window.ShowCurrentFigures(total);
        benchmark::DoNotOptimize(view.currentBandwidth.constData());
        total = nextTotal(total);
    }
    state.SetLabel(nameOf(state.range(0)));
}

BENCHMARK(BM_FormatF)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatFToQString)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatD);
BENCHMARK(BM_ShowCurrentFigures)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
