// One redraw of the shown traffic picture: TrafficPicture::paint into an image,
// with the traffic window at a leap year of seconds (31 622 400), full, and at
// five minutes, at the default size and at a large one, at scale 1 and 2.
// The window's own bars (TrafficWindow::bars) are timed alone beside it, so
// the drawing's share shows.

#include "core/ports/locale_formats.h"
#include "core/watch/traffic_window.h"
#include "null_traffic_view.h"
#include "platform/linux/memory/zero_pages.h"
#include "shell/qt/traffic_picture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tevrin;

// The controller's history as the picture reads it, over a window of its own.
class WindowHistory final : public TrafficHistory {
public:
    explicit WindowHistory(std::int32_t seconds) : window_(view_, formats_, zeroPages())
    {
        view_.interval = std::to_string(seconds);
        window_.InitTrafficWindow();
        // Full, with a fetch's worth every 300 s and a little between.
        for (std::int64_t s = 0; s < seconds; ++s) {
            window_.PushSample(s % 300 == 0 ? 6500 : s % 7 * 40);
            if (s % 300 == 0)
                window_.markFetch();
        }
    }
    std::int32_t intervalSeconds() const override { return window_.TevrinInterval(); }
    std::int64_t expectedBytes() const override { return 80 * 1024; }
    std::int64_t secondsPushed() const override { return window_.secondsPushed(); }
    TrafficBars bars(std::int32_t maxBars) const override { return window_.bars(maxBars); }
    std::vector<std::int64_t> fetchMarks() const override { return window_.fetchMarks(); }
    KeepAliveSpending spentThisSession() const override { return {3, 21000}; }
    KeepAliveSpending spentToday() const override { return {12, 84000}; }
    std::optional<std::int64_t> sessionSeconds() const override { return 3725; }
    bool keepAliveOn() const override { return true; }

private:
    NullTrafficView view_;
    CLocaleFormats formats_;
    TrafficWindow window_;
};

// Filling a year of seconds takes a while: each length once.
const WindowHistory& history(std::int32_t seconds)
{
    static std::map<std::int32_t, std::unique_ptr<WindowHistory>> made;
    auto& one = made[seconds];
    if (!one)
        one = std::make_unique<WindowHistory>(seconds);
    return *one;
}

// Args: window seconds, width, height, scale.
void BM_Redraw(benchmark::State& state)
{
    const WindowHistory& h = history(static_cast<std::int32_t>(state.range(0)));
    TrafficPicture picture(h, QStringLiteral("."));
    const QSize size(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    picture.resize(size);
    const auto scale = static_cast<qreal>(state.range(3));
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        QPainter painter(&image);
        picture.paint(painter);
    }
    benchmark::DoNotOptimize(image.constBits());
}

// The window's bars alone, at the plot widths of the sizes above.
void BM_Bars(benchmark::State& state)
{
    const WindowHistory& h = history(static_cast<std::int32_t>(state.range(0)));
    const auto maxBars = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(h.bars(maxBars));
}

constexpr std::int64_t Year = 31'622'400;

BENCHMARK(BM_Redraw)
    ->Args({300, 480, 260, 1})
    ->Args({Year, 480, 260, 1})
    ->Args({Year, 480, 260, 2})
    ->Args({Year, 1920, 1080, 1})
    ->Args({Year, 1920, 1080, 2})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bars)
    ->Args({300, 430})
    ->Args({Year, 430})
    ->Args({Year, 1870})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Drawn into images: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
