#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace tevrin {

// A monotonic millisecond count, 64 bits wide so it never wraps in practice.
// Handed in through constructors so tests can drive time.
using MonotonicClock = std::function<std::int64_t()>;

inline std::int64_t SystemMonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

} // namespace tevrin
