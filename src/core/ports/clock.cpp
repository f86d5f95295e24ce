#include "core/ports/clock.h"

#include <ctime>

namespace tevrin {

// std::localtime shares one buffer across the process; the core calls this
// on the UI thread only, and no other thread of ours asks for local time.
std::int32_t systemLocalDay()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* const local = std::localtime(&now);
    if (local == nullptr)
        return 0;
    return (local->tm_year + 1900) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday;
}

} // namespace tevrin
