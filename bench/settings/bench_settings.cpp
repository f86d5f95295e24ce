// Cost of one ReadString and one WriteString of TMyReg on hives of 10 and
// 1000 values. Every operation opens the file and checks that it is still the
// one whose tree the process holds; a write then replaces it with fsync and
// rename, so the figures depend on the file system of the folder used:
// TEVRIN_BENCH_DIR, else the system's temporary folder. The "Changed"
// variants measure the operation after someone else changed the file, when
// it must be parsed again.
#include "settings/my_reg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

using tevrin::TMyReg;

const QString Section = QStringLiteral("Option");

QString valueName(int i)
{
    return QStringLiteral("Value%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A hive of `count` values in the program's key, written once per size.
class Hive {
public:
    explicit Hive(int count)
    {
        const QString base = qEnvironmentVariable("TEVRIN_BENCH_DIR", QDir::tempPath());
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench_settings-XXXXXX"));
        reg_ = std::make_unique<TMyReg>(path());
        tevrin::applyDesignValues(*reg_);
        for (int i = 0; i < count; ++i)
            reg_->WriteString(Section, valueName(i),
                              QStringLiteral("http://example.com/page/%1").arg(i));
        probe_ = valueName(count / 2);
    }

    TMyReg& reg() { return *reg_; }
    // Gives the file a modification time of its own, as an outside change
    // would: the next operation reads it anew.
    void touch()
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {++touches_, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0);
    }
    const QString& probe() const { return probe_; }
    QString folder() const { return dir_->path(); }
    QString path() const { return dir_->path() + QStringLiteral("/tevrin/registry.reg"); }

private:
    time_t touches_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TMyReg> reg_;
    QString probe_;
};

// Two texts in turn: a write of the stored text again changes nothing and
// would not touch the file.
QString alternateText(int n)
{
    return (n & 1) ? QStringLiteral("http://example.com/b")
                   : QStringLiteral("http://example.com/a");
}

Hive& hive(int count)
{
    static Hive small(10);
    static Hive large(1000);
    return count == 10 ? small : large;
}

void BM_ReadString(benchmark::State& state)
{
    Hive& h = hive(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(h.reg().ReadString(Section, h.probe(), QString()));
}
BENCHMARK(BM_ReadString)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ReadString_Changed(benchmark::State& state)
{
    Hive& h = hive(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        h.touch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(h.reg().ReadString(Section, h.probe(), QString()));
    }
}
BENCHMARK(BM_ReadString_Changed)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WriteString(benchmark::State& state)
{
    Hive& h = hive(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state)
        h.reg().WriteString(Section, h.probe(), alternateText(n++));
}
BENCHMARK(BM_WriteString)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WriteString_Changed(benchmark::State& state)
{
    Hive& h = hive(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        h.touch();
        state.ResumeTiming();
        h.reg().WriteString(Section, h.probe(), alternateText(n++));
    }
}
BENCHMARK(BM_WriteString_Changed)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const QString folder = hive(10).folder();
    hive(1000);
    struct statfs fs {};
    ::statfs(QFile::encodeName(folder).constData(), &fs);
    std::printf("hive folder: %s (file system type 0x%lx); goal: ReadString and WriteString "
                "under 1 ms at 1000 values. The _Changed rows time the same operations right "
                "after another writer changed the file, which is then read anew.\n",
                qPrintable(folder), static_cast<unsigned long>(fs.f_type));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
