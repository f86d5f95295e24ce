#pragma once

#include <algorithm>
#include <chrono>
// windows.h through winsock2.h, which must come first wherever both are used.
#include <winsock2.h>

namespace tevrin::test {

// Runs the calling thread's message queue until done() holds, or the
// deadline passes (which only keeps a broken test from hanging the suite).
template <class Condition> bool runUntil(Condition done, int deadlineMs = 60'000)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        if (done())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // One message at a time: a watch on a socket that stays ready is
        // told again and again, and the condition may hold in between.
        MSG message;
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            continue;
        }
        // Until a message (a timer's included) arrives, or the deadline.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

} // namespace tevrin::test
