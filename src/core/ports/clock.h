#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace tevrin {

// A monotonic millisecond count, 64 bits wide so it never wraps in practice.
// Handed in through constructors so tests can drive time.
using MonotonicClock = std::function<std::int64_t()>;

inline std::int64_t systemMonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The local calendar day as yyyymmdd (20270103), for counts kept per day.
using LocalDay = std::function<std::int32_t()>;

std::int32_t systemLocalDay();

// Pauses the calling thread for a number of milliseconds. Handed in beside a
// MonotonicClock where code waits in steps, so a test can let time pass
// without waiting.
using Sleep = std::function<void(int ms)>;

// Sleeps the whole time, a signal or not.
inline void systemSleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace tevrin
