// The plain floor of a status tick as a process: it wakes once a second
// (timerfd + poll) and preads the link's two byte counters, and nothing else.
// bench/tick/process_tick.py runs it beside tevrin and the Qt floor.
//
//   floor_plain [LINK] [CLASS_NET_DIR]     (defaults: ppp0 /sys/class/net)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

int openCounter(const std::string& dir, const char* link, const char* leaf)
{
    const std::string path = dir + '/' + link + "/statistics/" + leaf;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::perror(path.c_str());
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    const char* link = argc > 1 ? argv[1] : "ppp0";
    const std::string dir = argc > 2 ? argv[2] : "/sys/class/net";
    const int tx = openCounter(dir, link, "tx_bytes");
    const int rx = openCounter(dir, link, "rx_bytes");
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (tx < 0 || rx < 0 || timer < 0)
        return 1;
    const itimerspec period{{1, 0}, {1, 0}};
    timerfd_settime(timer, 0, &period, nullptr);
    std::uint64_t sum = 0;
    for (;;) {
        pollfd p{timer, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            return 1;
        std::uint64_t expirations = 0;
        if (read(timer, &expirations, sizeof expirations) < 0)
            continue;
        char text[32];
        const ssize_t a = pread(tx, text, sizeof text, 0);
        const ssize_t b = pread(rx, text, sizeof text, 0);
        // Kept, so the reads are not taken for dead code.
        sum += static_cast<std::uint64_t>(a + b);
        if (sum == 0)
            std::puts("");
    }
}
