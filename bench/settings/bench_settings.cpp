// Cost of one ReadString and one WriteString of TMyReg on hives of 10 and
// 1000 values. Every operation opens the file and checks that it is still the
// one whose tree the process holds; a write then replaces it with fsync and
// rename, so the figures depend on the file system of the folder used:
// TEVRIN_BENCH_DIR, else the system's temporary folder. The "Changed"
// variants measure the operation after someone else changed the file, when
// it must be parsed again. BM_WriteString_Floor times WriteString beside the
// bare cost of what any durable replacement of a file that size pays (create,
// write, fsync, close, rename), in turn within one run, and gives the ratio.
#include "core/settings/my_reg.h"
#include "platform/linux/store/hive_format.h"
#include "platform/linux/store/hive_registry_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using tevrin::TMyReg;

constexpr char Section[] = "Option";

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
        store_ = std::make_unique<tevrin::HiveRegistryStore>(path());
        reg_ = std::make_unique<TMyReg>(*store_);
        tevrin::applyDesignValues(*reg_);
        for (int i = 0; i < count; ++i)
            reg_->WriteString(Section, valueName(i).toStdString(),
                              "http://example.com/page/" + std::to_string(i));
        probe_ = valueName(count / 2).toStdString();
    }

    TMyReg& reg() { return *reg_; }
    // Gives the file a modification time of its own, as an outside change
    // would: the next operation reads it anew.
    void touch()
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {++touches_, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0);
    }
    const std::string& probe() const { return probe_; }
    QString folder() const { return dir_->path(); }
    QString path() const { return dir_->path() + QStringLiteral("/tevrin/registry.reg"); }

private:
    time_t touches_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<tevrin::HiveRegistryStore> store_;
    std::unique_ptr<TMyReg> reg_;
    std::string probe_;
};

// Two texts in turn: a write of the stored text again changes nothing and
// would not touch the file.
const char* alternateText(int n)
{
    return (n & 1) ? "http://example.com/b" : "http://example.com/a";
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
        benchmark::DoNotOptimize(h.reg().ReadString(Section, h.probe(), {}));
}
BENCHMARK(BM_ReadString)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ReadString_Changed(benchmark::State& state)
{
    Hive& h = hive(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        h.touch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(h.reg().ReadString(Section, h.probe(), {}));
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

// The text form of the same hive: the part of a write spent formatting.
void BM_FormatHive(benchmark::State& state)
{
    tevrin::HiveKey root;
    tevrin::HiveKey& option = root.addSubkey(QStringLiteral("Software"))
                                  .addSubkey(QStringLiteral("Garrund Software"))
                                  .addSubkey(QStringLiteral("Tevrin"))
                                  .addSubkey(QString::fromLatin1(Section));
    for (int i = 0; i < state.range(0); ++i) {
        QByteArray data = QStringLiteral("http://example.com/page/%1").arg(i).toUtf8();
        data.append('\0');
        option.setValue(valueName(i), tevrin::RegSz, data);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tevrin::serializeHive(root));
}
BENCHMARK(BM_FormatHive)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The floor: the hive file's bytes written to a fresh file beside it,
// synced and renamed over the last such copy. (The hive's writes do not
// sync the folder, so neither does the floor.)
class Floor {
public:
    explicit Floor(const Hive& h)
        : folder_(::open(QFile::encodeName(h.folder() + QStringLiteral("/tevrin")).constData(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        QFile file(h.path());
        if (file.open(QIODevice::ReadOnly))
            bytes_ = file.readAll();
    }
    ~Floor()
    {
        if (folder_ >= 0)
            ::close(folder_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    bool replace()
    {
        const int fd =
            ::openat(folder_, "floor.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool ok =
            ::write(fd, bytes_.constData(), static_cast<size_t>(bytes_.size())) == bytes_.size() &&
            ::fsync(fd) == 0;
        return ::close(fd) == 0 && ok && ::renameat(folder_, "floor.tmp", folder_, "floor") == 0;
    }
    qsizetype size() const { return bytes_.size(); }

private:
    int folder_;
    QByteArray bytes_;
};

double median(std::vector<double>& v)
{
    if (v.empty())
        return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Both in turn, the order swapped every round, so that the disk's moods fall
// on both alike; medians, as one slow flush would sway a mean.
void BM_WriteString_Floor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Hive& h = hive(static_cast<int>(state.range(0)));
    Floor floor(h);
    std::vector<double> writes;
    std::vector<double> floors;
    int n = 0;
    for (auto _ : state) {
        double spent[2] = {};
        for (int part = 0; part < 2; ++part) {
            const bool doWrite = (part == 0) == ((n & 1) == 0);
            const Clock::time_point start = Clock::now();
            if (doWrite)
                h.reg().WriteString(Section, h.probe(), alternateText(n));
            else if (!floor.replace())
                state.SkipWithError("the bare file replacement failed");
            spent[doWrite ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ++n;
        writes.push_back(spent[0]);
        floors.push_back(spent[1]);
        state.SetIterationTime(spent[0]);
    }
    const double write = median(writes);
    const double bare = median(floors);
    state.counters["write_us"] = write * 1e6;
    state.counters["floor_us"] = bare * 1e6;
    state.counters["ratio"] = bare > 0 ? write / bare : 0;
    state.counters["bytes"] = static_cast<double>(floor.size());
}
BENCHMARK(BM_WriteString_Floor)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

const char* fileSystemName(long type)
{
    switch (type) {
    case EXT4_SUPER_MAGIC:
        return "ext2/3/4";
    case TMPFS_MAGIC:
        return "tmpfs";
    case OVERLAYFS_SUPER_MAGIC:
        return "overlayfs";
    case BTRFS_SUPER_MAGIC:
        return "btrfs";
    case XFS_SUPER_MAGIC:
        return "xfs";
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const QString folder = hive(10).folder();
    hive(1000);
    struct statfs fs {};
    ::statfs(QFile::encodeName(folder).constData(), &fs);
    std::printf("hive folder: %s (%s, file system type 0x%lx); goals: ReadString and "
                "WriteString under 1 ms at 1000 values, WriteString within 1.5x of the floor "
                "(ratio of BM_WriteString_Floor). The _Changed rows time the same operations "
                "right after another writer changed the file, which is then read anew.\n",
                qPrintable(folder), fileSystemName(static_cast<long>(fs.f_type)),
                static_cast<unsigned long>(fs.f_type));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
