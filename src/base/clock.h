#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>

namespace tevrin {

// A monotonic millisecond count, 64 bits wide so it never wraps in practice.
// Handed in through constructors so tests can drive time.
using MonotonicClock = std::function<std::int64_t()>;

inline std::int64_t systemMonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Pauses the calling thread for a number of milliseconds. Handed in beside a
// MonotonicClock where code waits in steps, so a test can let time pass
// without waiting.
using Sleep = std::function<void(int ms)>;

inline void systemSleepMs(int ms)
{
    timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

} // namespace tevrin
