// One status tick against the number of links present: the tick as the
// program makes it (links from rtnetlink), the same without the io_uring watch
// on the queue of link messages (one receive call more), the tick that lists sysfs, a tick
// that asks rtnetlink for the counters (IFLA_STATS64) instead of reading the
// files, and the reference, the two counter reads any tick must make (pread
// of tx_bytes and rx_bytes, already open). All five are timed side by side,
// batch after batch in one run, at 1, 50, 100 and 1000 PPP-typed TUN links
// in a network namespace of the program's own (gone when it ends). Needs root:
//
//   build/bench/tick/bench_links [benchmark options]

#include "alloc_counter.h"
#include "platform/linux/dialup/sysfs_attr.h"
#include "tick_layer.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tevrin {
namespace {

// A network namespace with its own /sys for this process alone.
bool enterOwnNamespace()
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        std::perror("bench_links: unshare");
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::perror("bench_links: making the mounts private");
        return false;
    }
    umount2("/sys", MNT_DETACH);
    if (mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        std::perror("bench_links: mounting sysfs");
        return false;
    }
    return true;
}

// PPP-typed TUN links, up with carrier, each held by its descriptor: closing
// it (or the end of the process) removes the link.
class Links {
public:
    ~Links()
    {
        for (const int fd : fds_)
            close(fd);
    }
    bool growTo(std::size_t n)
    {
        while (fds_.size() < n) {
            const std::string name = "tevl" + std::to_string(fds_.size());
            const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
            ifreq ifr{};
            ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
            std::memcpy(ifr.ifr_name, name.c_str(), name.size() + 1);
            if (fd < 0 || ioctl(fd, TUNSETIFF, &ifr) != 0 ||
                ioctl(fd, TUNSETLINK, static_cast<unsigned long>(512)) != 0) {
                std::perror(("bench_links: making " + name).c_str());
                if (fd >= 0)
                    close(fd);
                return false;
            }
            fds_.push_back(fd);
            const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const bool up = ioctl(sock, SIOCGIFFLAGS, &ifr) == 0 &&
                            (ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP),
                             ioctl(sock, SIOCSIFFLAGS, &ifr) == 0);
            close(sock);
            if (!up) {
                std::perror(("bench_links: setting " + name + " up").c_str());
                return false;
            }
        }
        return true;
    }
    static const char* firstName() { return "tevl0"; }

private:
    std::vector<int> fds_;
};

Links& links()
{
    static Links l;
    return l;
}

// The reference: the counter files of the current link, open, read from 0.
class CounterFiles {
public:
    CounterFiles()
    {
        const std::string dir = std::string("/sys/class/net/") + Links::firstName();
        tx_ = open((dir + "/statistics/tx_bytes").c_str());
        rx_ = open((dir + "/statistics/rx_bytes").c_str());
    }
    bool ok() const { return tx_.valid() && rx_.valid(); }
    std::uint64_t read() const
    {
        char text[32];
        sysfs::readAt0(tx_.get(), text, sizeof text);
        const std::uint64_t tx = sysfs::parseDecimal(text).value_or(0);
        sysfs::readAt0(rx_.get(), text, sizeof text);
        const std::uint64_t rx = sysfs::parseDecimal(text).value_or(0);
        return tx + rx;
    }

private:
    static UniqueFd open(const std::string& path)
    {
        SysResult<UniqueFd> fd = sysfs::openRegular(path.c_str());
        return fd ? std::move(fd.value()) : UniqueFd();
    }

    UniqueFd tx_;
    UniqueFd rx_;
};

// The other way to the counters: ask rtnetlink for the one link each time.
class Stats64Request {
public:
    explicit Stats64Request(std::uint32_t ifindex)
        : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)), ifindex_(ifindex)
    {
    }
    ~Stats64Request() { close(fd_); }
    // Both counts, or -1.
    std::int64_t read()
    {
        struct {
            nlmsghdr h;
            ifinfomsg ifi;
        } req{};
        req.h.nlmsg_len = sizeof req;
        req.h.nlmsg_type = RTM_GETLINK;
        req.h.nlmsg_flags = NLM_F_REQUEST;
        req.h.nlmsg_seq = ++seq_;
        req.ifi.ifi_index = static_cast<int>(ifindex_);
        if (send(fd_, &req, sizeof req, 0) != static_cast<ssize_t>(sizeof req))
            return -1;
        const ssize_t n = recv(fd_, buf_, sizeof buf_, 0);
        if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(ifinfomsg))))
            return -1;
        const auto* h = reinterpret_cast<const nlmsghdr*>(buf_);
        if (h->nlmsg_type != RTM_NEWLINK)
            return -1;
        std::size_t off = NLMSG_LENGTH(sizeof(ifinfomsg));
        while (off + sizeof(rtattr) <= h->nlmsg_len) {
            const auto* a = reinterpret_cast<const rtattr*>(buf_ + off);
            if (a->rta_len < sizeof(rtattr))
                return -1;
            if (a->rta_type == IFLA_STATS64 &&
                a->rta_len >= RTA_LENGTH(sizeof(rtnl_link_stats64))) {
                rtnl_link_stats64 s{};
                std::memcpy(&s, RTA_DATA(a), sizeof s);
                return static_cast<std::int64_t>(s.tx_bytes + s.rx_bytes);
            }
            off += RTA_ALIGN(a->rta_len);
        }
        return -1;
    }

private:
    int fd_;
    std::uint32_t ifindex_;
    std::uint32_t seq_ = 0;
    alignas(nlmsghdr) unsigned char buf_[16384];
};

LinuxDialUpConfig configWith(LinuxDialUpConfig::LinkSource source)
{
    LinuxDialUpConfig config;
    config.linkSource = source;
    config.pidFileDirs = {};
    config.pppdSearchDirs = {};
    return config;
}

struct Timing {
    double sum = 0;     // seconds, all calls
    double best = 1e30; // seconds per call, fastest batch
    std::uint64_t calls = 0;
    double mean() const { return calls == 0 ? 0 : sum / static_cast<double>(calls); }
};

template <typename F> double timeBatch(Timing& t, int n, F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        benchmark::DoNotOptimize(f());
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.sum += s;
    t.calls += static_cast<std::uint64_t>(n);
    t.best = std::min(t.best, s / n);
    return s;
}

struct Row {
    Timing reference, events, unwatched, folder, stats64;
    double eventsAllocs = 0;
};
std::map<std::int64_t, Row>& rows()
{
    static std::map<std::int64_t, Row> r;
    return r;
}

void BM_TickAtLinks(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    if (!links().growTo(count)) {
        state.SkipWithError("the links could not be made");
        return;
    }
    const LinuxDialUpConfig kernel = configWith(LinuxDialUpConfig::LinkSource::Kernel);
    bench::TickLayer events(kernel);
    // The same without the io_uring watch on the queue of link messages: one
    // receive call more a tick.
    bench::TickLayer unwatched(
        kernel, std::make_shared<NetLinkTable>(QFile::encodeName(kernel.classNetDir).toStdString(),
                                               64, NetLinkTable::Source::KernelEvents, 0,
                                               NetLinkTable::QueueWatch::None));
    bench::TickLayer folder(configWith(LinuxDialUpConfig::LinkSource::Folder));
    const CounterFiles reference;
    Stats64Request stats64(if_nametoindex(Links::firstName()));
    if (events.tick() < 0 || unwatched.tick() < 0 || !events.links->watchesQueue() ||
        folder.tick() < 0 || !reference.ok() || stats64.read() < 0 ||
        events.conn.currentHandle() != if_nametoindex(Links::firstName())) {
        state.SkipWithError("the first link does not read as connected");
        return;
    }
    constexpr int Batch = 200;
    const int folderBatch = count >= 100 ? 10 : 100;
    Row row;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        timeBatch(row.reference, Batch, [&] { return reference.read(); });
        const std::uint64_t before = bench::allocationCount();
        const double s = timeBatch(row.events, Batch, [&] { return events.tick(); });
        allocs += bench::allocationCount() - before;
        timeBatch(row.unwatched, Batch, [&] { return unwatched.tick(); });
        timeBatch(row.folder, folderBatch, [&] { return folder.tick(); });
        timeBatch(row.stats64, Batch, [&] { return stats64.read(); });
        state.SetIterationTime(s / Batch);
    }
    row.eventsAllocs = static_cast<double>(allocs) / static_cast<double>(row.events.calls);
    state.counters["ref_us"] = row.reference.mean() * 1e6;
    state.counters["rtnl_us"] = row.events.mean() * 1e6;
    state.counters["unwatched_us"] = row.unwatched.mean() * 1e6;
    state.counters["sysfs_list_us"] = row.folder.mean() * 1e6;
    state.counters["stats64_us"] = row.stats64.mean() * 1e6;
    state.counters["ratio"] = row.events.mean() / row.reference.mean();
    state.counters["allocs/tick"] = row.eventsAllocs;
    rows()[state.range(0)] = row;
}
// A fixed number of rounds: the time given to the benchmark library is one
// tick, a small part of what a round does.
BENCHMARK(BM_TickAtLinks)->Arg(1)->Arg(50)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(60);

void printSummary()
{
    std::printf("\none tick, mean per call over all batches (fastest batch in brackets); goal: "
                "the tick within 1.2x of the reference\n");
    std::printf("%6s | %-18s | %-18s %-6s | %-18s %-6s | %-20s %-8s | %-18s\n", "links",
                "reference (2 preads)", "tick, rtnetlink", "ratio", "without io_uring", "ratio",
                "tick, sysfs listing", "ratio", "IFLA_STATS64 ask");
    for (const auto& [n, r] : rows()) {
        std::printf(
            "%6lld | %7.2f us (%5.2f) | %7.2f us (%5.2f) %5.2fx | %7.2f us (%5.2f) %5.2fx | "
            "%8.1f us (%7.1f) %7.1fx | %7.2f us (%5.2f)   allocs/tick %.0f\n",
            static_cast<long long>(n), r.reference.mean() * 1e6, r.reference.best * 1e6,
            r.events.mean() * 1e6, r.events.best * 1e6, r.events.mean() / r.reference.mean(),
            r.unwatched.mean() * 1e6, r.unwatched.best * 1e6,
            r.unwatched.mean() / r.reference.mean(), r.folder.mean() * 1e6, r.folder.best * 1e6,
            r.folder.mean() / r.reference.mean(), r.stats64.mean() * 1e6, r.stats64.best * 1e6,
            r.eventsAllocs);
    }
}

} // namespace
} // namespace tevrin

int main(int argc, char** argv)
{
    if (geteuid() != 0) {
        std::printf("bench_links: needs root (it makes a network namespace and TUN links); "
                    "nothing measured\n");
        return 0;
    }
    if (!tevrin::enterOwnNamespace())
        return 1;
    // 1000 links are 1000 descriptors.
    const rlimit files{4096, 4096};
    setrlimit(RLIMIT_NOFILE, &files);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tevrin::printSummary();
    return 0;
}
