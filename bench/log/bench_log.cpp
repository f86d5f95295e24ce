// Cost of logging one line into an empty status log and into one at its cap
// of 10 000 lines (where every insertion also drops the oldest line).
//
//   BM_LogAtCap/<kind>   one line of a kind into a shown log at its cap, with
//       its painting: per-insertion time
//   BM_LogMemory/<kind>  heap_mib: the heap a shown log of 10 000 lines of a
//       kind takes beyond an empty one
// Kinds: short (a "Received" line), exception_32000 (an exception line that
// quotes a 32 000-character box text), status_1MiB (an exception line that
// quotes a 1 MiB status line without a blank).
// Goals, printed at the end: the longest kinds within 2x of a short line's
// insertion time, and 10 000 of them within +64 MiB of an empty log.
// Run with QT_QPA_PLATFORM=offscreen.
#include "shell/qt/status_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

namespace {

struct Kind {
    const char* name;
    QString line;
};

const Kind Kinds[] = {
    {"short", QStringLiteral("12/18/26 3:04:05 PM - Received: 1256 bytes")},
    {"exception_32000", QStringLiteral("12/18/26 3:04:05 PM - Exception '") +
                            QString(32'000, QLatin1Char('x')) +
                            QStringLiteral("' is not a valid integer value")},
    {"status_1MiB", QStringLiteral("12/18/26 3:04:05 PM - Exception 151: 404 ") +
                        QString(1024 * 1024, QLatin1Char('R'))},
};

// Per kind: nanoseconds per insertion, heap bytes of 10 000 lines.
std::map<std::string, double> insertNs;
std::map<std::string, double> heapBytes;

void showLog(tevrin::StatusLog& log)
{
    log.resize(492, 102);
    log.show();
    QApplication::processEvents();
}

void BM_LogIntoEmpty(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        tevrin::StatusLog log;
        log.resize(492, 102);
        state.ResumeTiming();
        log.logLine(Kinds[0].line);
    }
}
BENCHMARK(BM_LogIntoEmpty);

void BM_LogAtCap(benchmark::State& state)
{
    const Kind& kind = Kinds[state.range(0)];
    state.SetLabel(kind.name);
    tevrin::StatusLog log;
    showLog(log);
    for (int i = 0; i < tevrin::StatusLog::MaxLines; ++i)
        log.logLine(Kinds[0].line);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        log.logLine(kind.line);
        log.repaint();
    }
    insertNs[kind.name] =
        static_cast<double>(clock.nsecsElapsed()) / static_cast<double>(state.iterations());
    state.counters["lines"] = static_cast<double>(log.document()->blockCount());
}
BENCHMARK(BM_LogAtCap)->DenseRange(0, std::size(Kinds) - 1)->Unit(benchmark::kMicrosecond);

std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BM_LogMemory(benchmark::State& state)
{
    const Kind& kind = Kinds[state.range(0)];
    state.SetLabel(kind.name);
    double grown = 0;
    for (auto _ : state) {
        tevrin::StatusLog log;
        showLog(log);
        const std::size_t empty = heapInUse();
        for (int i = 0; i < tevrin::StatusLog::MaxLines; ++i) {
            log.logLine(kind.line);
            if (i % 100 == 0)
                log.repaint();
        }
        log.repaint();
        grown = static_cast<double>(heapInUse()) - static_cast<double>(empty);
    }
    heapBytes[kind.name] = grown;
    state.counters["heap_mib"] = grown / (1024.0 * 1024.0);
}
BENCHMARK(BM_LogMemory)
    ->DenseRange(0, std::size(Kinds) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void printGoals()
{
    const double shortNs = insertNs["short"];
    for (const Kind& kind : Kinds) {
        const std::string name = kind.name;
        if (name == "short")
            continue;
        if (shortNs > 0 && insertNs.count(name)) {
            const double ratio = insertNs[name] / shortNs;
            std::printf("goal %-16s insertion %.1f us = %.2fx a short line's (goal <= 2x): %s\n",
                        kind.name, insertNs[name] / 1000, ratio, ratio <= 2 ? "met" : "NOT met");
        }
        if (heapBytes.count(name)) {
            const double mib = heapBytes[name] / (1024.0 * 1024.0);
            std::printf("goal %-16s 10000 lines +%.1f MiB over an empty log (goal <= 64): %s\n",
                        kind.name, mib, mib <= 64 ? "met" : "NOT met");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
