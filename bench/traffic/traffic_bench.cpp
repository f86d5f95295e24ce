// The traffic window at five minutes, a day and a leap year of seconds.
//
// BM_Bars times bars(1000), what one redraw of the traffic picture asks of the
// longest window, full and nearly empty.
//
// BM_Build, BM_Resize, BM_Clear and BM_Push time InitTrafficWindow,
// EditIntervalChange, ClearSamples and PushSample side by side, in the same iterations, with the
// window as it was before its samples were mapped: one std::vector, zero-filled when built and when
// emptied. They report both times and new/old. The memory lines printed first show what the longest
// window takes as it is used.
//
// BM_PushSampleRing and BM_PushSampleShifting compare the ring with the
// straightforward window that moves every sample on each push.

#include "core/watch/traffic_window.h"
#include "null_traffic_view.h"
#include "platform/linux/memory/zero_pages.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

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
    NullTrafficView view;
    view.interval = std::to_string(state.range(0));
    tevrin::TrafficWindow window(view, tevrin::CLocaleFormats(), tevrin::zeroPages());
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

BENCHMARK(BM_PushSampleRing)->Arg(300)->Arg(86'400)->Arg(1'000'000)->Arg(10'000'000);
BENCHMARK(BM_PushSampleShifting)->Arg(300)->Arg(86'400)->Arg(1'000'000);
// Each push moves ten million samples: a few dozen pushes are enough.
BENCHMARK(BM_PushSampleShifting)->Arg(10'000'000)->Iterations(30)->Unit(benchmark::kMillisecond);

constexpr std::int64_t Day = 86'400;
constexpr std::int64_t Longest = tevrin::TrafficWindow::MaxInterval;

// The window's storage as it was: a vector the length of the window.
class VectorWindow {
public:
    // As the resize was: a new zero-filled vector, the oldest samples copied.
    void build(std::size_t length)
    {
        std::vector<std::int32_t> resized(length, 0);
        const std::size_t kept = std::min(samples_.size(), length);
        total_ = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            resized[i] = samples_[(oldest_ + i) % samples_.size()];
            total_ += resized[i];
        }
        samples_.swap(resized);
        length_ = length;
        oldest_ = 0;
    }
    void clear()
    {
        std::fill(samples_.begin(), samples_.end(), 0);
        oldest_ = 0;
        total_ = 0;
    }
    // As PushSample was: the same checks, one slot read and written, and a
    // call as PushSample is one.
    [[gnu::noinline]] std::int64_t push(std::int64_t sample)
    {
        const std::size_t size = samples_.size();
        if (size != length_)
            throw std::range_error("Range check error");
        const std::size_t slot = oldest_;
        const bool fits = sample >= std::numeric_limits<std::int32_t>::min() &&
                          sample <= std::numeric_limits<std::int32_t>::max();
        const std::int32_t value =
            fits ? static_cast<std::int32_t>(sample) : samples_[slot == 0 ? size - 1 : slot - 1];
        total_ += std::int64_t{value} - samples_[slot];
        samples_[slot] = value;
        oldest_ = slot + 1 == size ? 0 : slot + 1;
        if (!fits)
            throw std::range_error("Range check error");
        return total_;
    }

private:
    std::vector<std::int32_t> samples_;
    std::size_t length_ = 0;
    std::size_t oldest_ = 0;
    std::int64_t total_ = 0;
};

// A window of `length` seconds and the view it reads its boxes from.
struct Window {
    explicit Window(std::int64_t length)
    {
        view.interval = std::to_string(length);
        window.InitTrafficWindow();
    }
    NullTrafficView view;
    tevrin::TrafficWindow window{view, tevrin::CLocaleFormats(), tevrin::zeroPages()};
};

double secondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `subject` and `reference` once each per iteration, after `setup`;
// the benchmark's own time is the subject's.
void sideBySide(benchmark::State& state, const auto& setup, const auto& subject,
                const auto& reference, double unit, const char* unitName)
{
    double newTotal = 0;
    double oldTotal = 0;
    double newMin = std::numeric_limits<double>::infinity();
    double newMax = 0;
    for (auto _ : state) {
        setup();
        const double subjectTime = secondsOf(subject);
        oldTotal += secondsOf(reference);
        newTotal += subjectTime;
        newMin = std::min(newMin, subjectTime);
        newMax = std::max(newMax, subjectTime);
        state.SetIterationTime(subjectTime);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const std::string name(unitName);
    state.counters["new_" + name] = newTotal / iterations / unit;
    // The spread of single runs, for the slow ones that a mean hides.
    state.counters["new_min_" + name] = newMin / unit;
    state.counters["new_max_" + name] = newMax / unit;
    state.counters["old_" + name] = oldTotal / iterations / unit;
    state.counters["new/old"] = newTotal / oldTotal;
}

// The process's memory in transparent huge pages, in MiB.
double hugePagesMiB()
{
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("AnonHugePages:", 0) == 0)
            return std::stod(line.substr(14)) / 1024.0;
    }
    return 0;
}

// Building a window from the box: the old way also wrote the same five texts,
// taken here from a one-second window.
void BM_Build(benchmark::State& state)
{
    const std::int64_t length = state.range(0);
    std::unique_ptr<Window> texts;
    VectorWindow old;
    NullTrafficView view;
    view.interval = std::to_string(length);
    std::unique_ptr<tevrin::TrafficWindow> fresh;
    sideBySide(
        state,
        [&] {
            fresh = std::make_unique<tevrin::TrafficWindow>(view, tevrin::CLocaleFormats(),
                                                            tevrin::zeroPages());
            old = VectorWindow();
            texts.reset();
        },
        [&] { fresh->InitTrafficWindow(); },
        [&] {
            texts = std::make_unique<Window>(1);
            old.build(static_cast<std::size_t>(length));
        },
        1e-6, "us");
}
BENCHMARK(BM_Build)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build)->Arg(Day)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build)->Arg(Longest)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Emptying a window after range(1) seconds were pushed into it. The time
// follows the pages the kernel takes back: huge_MiB is how much of the window
// it could give in transparent huge pages (the old window has none), which on
// a busy machine with fragmented memory may be less than all.
void BM_Clear(benchmark::State& state)
{
    const std::int64_t length = state.range(0);
    const std::int64_t written = state.range(1);
    Window fresh(length);
    VectorWindow old;
    old.build(static_cast<std::size_t>(length));
    double huge = 0;
    sideBySide(
        state,
        [&] {
            for (std::int64_t i = 0; i < written; ++i) {
                fresh.window.PushSample(i & 4095);
                old.push(i & 4095);
            }
            huge += hugePagesMiB();
        },
        [&] { fresh.window.ClearSamples(); }, [&] { old.clear(); }, 1e-6, "us");
    state.counters["written"] = static_cast<double>(written);
    state.counters["written_MiB"] = static_cast<double>(written) * 4 / (1024.0 * 1024.0);
    state.counters["huge_MiB"] = huge / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Clear)
    ->Args({300, 300})
    ->Iterations(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)
    ->Args({Day, Day})
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clear)
    ->Args({Longest, Day})
    ->Args({Longest, Longest})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The full longest window emptied where the kernel gives small pages only,
// as with "never" in /sys/kernel/mm/transparent_hugepage/enabled or memory too
// fragmented for huge pages: the process turns huge pages off for itself.
void BM_ClearSmallPages(benchmark::State& state)
{
    if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        state.SkipWithError("PR_SET_THP_DISABLE refused");
        return;
    }
    BM_Clear(state);
    ::prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}
BENCHMARK(BM_ClearSmallPages)
    ->Args({Longest, Longest})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Changing the length of a window holding range(1) seconds of samples by one
// second, as typing into the box may: back and forth between range(0) and one
// second less.
void BM_Resize(benchmark::State& state)
{
    const std::int64_t length = state.range(0);
    Window fresh(length);
    VectorWindow old;
    old.build(static_cast<std::size_t>(length));
    for (std::int64_t i = 0; i < state.range(1); ++i) {
        fresh.window.PushSample(1);
        old.push(1);
    }
    std::int64_t next = length;
    sideBySide(
        state,
        [&] {
            next = next == length ? length - 1 : length;
            fresh.view.interval = std::to_string(next);
        },
        [&] { fresh.window.EditIntervalChange(fresh.view.interval); },
        [&] { old.build(static_cast<std::size_t>(next)); }, 1e-6, "us");
    state.counters["written"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_Resize)
    ->Args({Day, Day})
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resize)
    ->Args({Longest, Day})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Pushing into a window built empty, including the page faults of the
// first pass through it.
void BM_Push(benchmark::State& state)
{
    constexpr int Batch = 4096;
    Window fresh(state.range(0));
    VectorWindow old;
    old.build(static_cast<std::size_t>(state.range(0)));
    std::int32_t sample = 0;
    sideBySide(
        state, [] {},
        [&] {
            for (int i = 0; i < Batch; ++i)
                benchmark::DoNotOptimize(fresh.window.PushSample(sample + i));
        },
        [&] {
            for (int i = 0; i < Batch; ++i)
                benchmark::DoNotOptimize(old.push(sample + i));
            sample = (sample + Batch) & 0xFFFF;
        },
        1e-9 * Batch, "ns");
}
BENCHMARK(BM_Push)->Arg(300)->Arg(Day)->Arg(Longest)->UseManualTime();

double residentMiB();

// One redraw's worth of bars: bars(1000), as the traffic picture asks for a
// plot 1000 pixels wide, over the longest window with Arg(1) of its seconds
// pushed. Full, it sums every place; nearly empty, it reads only the few
// written, and the unwritten pages stay untouched (the resident figure).
void BM_Bars(benchmark::State& state)
{
    Window w(Longest);
    const std::int64_t pushes = state.range(0);
    for (std::int64_t i = 0; i < pushes; ++i)
        w.window.PushSample(i & 4095);
    const double before = residentMiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window.bars(1000));
    state.counters["resident_growth_MiB"] = residentMiB() - before;
    state.counters["pushed"] = static_cast<double>(pushes);
}
BENCHMARK(BM_Bars)->Arg(Longest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bars)->Arg(60)->Unit(benchmark::kMicrosecond);

double residentMiB()
{
    std::ifstream in("/proc/self/statm");
    long size = 0;
    long resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Resident memory added by the longest window: built, after a day of samples,
// after emptying; the new window first, then the old one.
void printMemory()
{
    // The first window loads the code that formats its texts.
    Window(1).window.ClearSamples();
    double added[2][3];
    {
        const double before = residentMiB();
        Window fresh(Longest);
        added[0][0] = residentMiB() - before;
        for (std::int64_t i = 0; i < Day; ++i)
            fresh.window.PushSample(1);
        added[0][1] = residentMiB() - before;
        fresh.window.ClearSamples();
        added[0][2] = residentMiB() - before;
    }
    {
        const double before = residentMiB();
        VectorWindow old;
        old.build(static_cast<std::size_t>(Longest));
        added[1][0] = residentMiB() - before;
        for (std::int64_t i = 0; i < Day; ++i)
            old.push(1);
        added[1][1] = residentMiB() - before;
        old.clear();
        added[1][2] = residentMiB() - before;
    }
    std::printf("resident memory added by a %lld-second window (new vs old):\n",
                static_cast<long long>(Longest));
    const char* const stages[] = {"built", "a day of samples pushed", "emptied"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-24s %8.2f MiB vs %8.2f MiB\n", stages[i], added[0][i], added[1][i]);
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("goal: building and emptying any window under 1 ms; memory grows only as "
                "samples are written (a day of samples is %.2f MiB)\n",
                static_cast<double>(Day) * 4 / (1024.0 * 1024.0));
    printMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
