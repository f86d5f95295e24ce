// Cost of logging one line into an empty status log and into one at its cap
// of 10 000 lines (where every insertion also drops the oldest line).
// Run with QT_QPA_PLATFORM=offscreen.
#include "app/status_log.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

const QString kLine = QStringLiteral("12/18/26 3:04:05 PM - Received: 1256 bytes");

void BM_LogIntoEmpty(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        tevrin::StatusLog log;
        log.resize(492, 102);
        state.ResumeTiming();
        log.logLine(kLine);
    }
}
BENCHMARK(BM_LogIntoEmpty);

void BM_LogAtCap(benchmark::State& state)
{
    tevrin::StatusLog log;
    log.resize(492, 102);
    for (int i = 0; i < tevrin::StatusLog::MaxLines; ++i)
        log.logLine(kLine);
    for (auto _ : state)
        log.logLine(kLine);
    state.counters["lines"] = static_cast<double>(log.document()->blockCount());
}
BENCHMARK(BM_LogAtCap);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
