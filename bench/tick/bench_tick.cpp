// The cost of one status tick's calls into the Linux dial-up layer: list
// refresh, slot hand-over, status read, statistics refresh and the two
// counts. Run it where a PPP link is visible, e.g. on a fakemodem line:
//
//   run_live.sh BUILD_DIR        (as root; see the script)
//
// Without a PPP link in /sys/class/net it measures a fixture tree of plain
// files instead and says so; those figures are not sysfs costs.

#include "alloc_counter.h"
#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"
#include "platform/linux/dialup/net_link_table.h"
#include "tick_layer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace tevrin {
namespace {

struct Source {
    QString classNet;
    QString description;
    std::unique_ptr<QTemporaryDir> fixture;
};

void writeFile(const QString& path, const char* text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// lo, eth0 and a ppp0 that is up, as a desktop's class/net would list them.
std::unique_ptr<QTemporaryDir> makeFixture()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const struct {
        const char* name;
        const char* type;
        const char* ifindex;
    } links[] = {{"lo", "772\n", "1\n"}, {"eth0", "1\n", "2\n"}, {"ppp0", "512\n", "3\n"}};
    for (const auto& l : links) {
        const QString base = dir->path() + QStringLiteral("/net/") + QLatin1String(l.name);
        QDir().mkpath(base + QStringLiteral("/statistics"));
        writeFile(base + QStringLiteral("/type"), l.type);
        writeFile(base + QStringLiteral("/ifindex"), l.ifindex);
        writeFile(base + QStringLiteral("/flags"), "0x1091\n");
        writeFile(base + QStringLiteral("/carrier"), "1\n");
        writeFile(base + QStringLiteral("/statistics/tx_bytes"), "123456789\n");
        writeFile(base + QStringLiteral("/statistics/rx_bytes"), "987654321\n");
    }
    return dir;
}

Source pickSource()
{
    NetLinkTable table("/sys/class/net");
    if (table.scan() && table.firstLink() != 0) {
        char name[NetLinkTable::NameSize] = {};
        table.linkName(table.firstLink(), name);
        return {QStringLiteral("/sys/class/net"),
                QStringLiteral("live PPP link %1 (ifindex %2) in /sys/class/net")
                    .arg(QLatin1String(name))
                    .arg(table.firstLink()),
                nullptr};
    }
    Source s;
    s.fixture = makeFixture();
    s.classNet = s.fixture->path() + QStringLiteral("/net");
    s.description = QStringLiteral("NO PPP link in /sys/class/net: a fixture tree of plain files "
                                   "in %1 (not sysfs; run run_live.sh as root for real figures)")
                        .arg(s.fixture->path());
    return s;
}

Source& source()
{
    static Source s = pickSource();
    return s;
}

LinuxDialUpConfig configFor(const Source& s)
{
    LinuxDialUpConfig config;
    config.classNetDir = s.classNet;
    return config;
}

using Layer = bench::TickLayer;

void reportAllocations(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs/tick"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_Tick(benchmark::State& state)
{
    Layer layer(configFor(source()));
    layer.tick(); // warm up: the first tick opens the files it keeps
    if (layer.conn.stateCode() != StateConnected) {
        state.SkipWithError("the link is not connected");
        return;
    }
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.tick());
    reportAllocations(state, before);
}
BENCHMARK(BM_Tick);

void BM_RefreshConnections(benchmark::State& state)
{
    Layer layer(configFor(source()));
    layer.tick();
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        layer.conn.refreshConnections();
        benchmark::DoNotOptimize(layer.conn.currentHandle());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_RefreshConnections);

void BM_ReadStatus(benchmark::State& state)
{
    Layer layer(configFor(source()));
    layer.tick();
    const std::uint32_t handle = layer.conn.currentHandle();
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        layer.conn.readStatus(handle);
        benchmark::DoNotOptimize(layer.conn.stateCode());
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_ReadStatus);

void BM_RefreshStatistics(benchmark::State& state)
{
    Layer layer(configFor(source()));
    layer.tick();
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        layer.stats.refreshStatistics();
        benchmark::DoNotOptimize(layer.stats.xmitCount(0));
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_RefreshStatistics);

// The first ticks of a fresh layer, where the files are opened.
void printFirstTicks()
{
    Layer layer(configFor(source()));
    for (int i = 1; i <= 3; ++i) {
        const std::uint64_t before = bench::allocationCount();
        const auto start = std::chrono::steady_clock::now();
        layer.tick();
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("tick %d of a fresh layer: %.1f us, %llu allocations, state %u\n", i,
                    std::chrono::duration<double, std::micro>(took).count(),
                    static_cast<unsigned long long>(bench::allocationCount() - before),
                    layer.conn.stateCode());
    }
}

} // namespace
} // namespace tevrin

int main(int argc, char** argv)
{
    // The counter must see an allocation for its zeros to mean anything.
    const std::uint64_t probe = tevrin::bench::allocationCount();
    const std::vector<char> block(static_cast<std::size_t>(argc) * 100);
    benchmark::DoNotOptimize(block.data());
    if (tevrin::bench::allocationCount() == probe) {
        std::printf("bench_tick: the allocation counter does not count\n");
        return 1;
    }
    std::printf("bench_tick: %s\n", qPrintable(tevrin::source().description));
    std::printf("allocations counted through %s; goal: under 50 us and 0 allocations per tick\n",
                tevrin::bench::allocationCounterKind());
    tevrin::printFirstTicks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
