#pragma once

#include "core/ports/event_loop.h"

#include <memory>

namespace tevrin {

// The event-loop port on the Win32 message queue of the thread that makes
// it (the UI thread), through a message-only window of its own, so that
// whatever loop pumps that queue (the shell's GetMessage loop, a menu's or a
// dialog's modal loop) runs it:
// - posted work waits in a queue of its own, one posted message each, and
//   runs in the order posted;
// - a timer is SetTimer on the window (WM_TIMER), killed when it fires;
// - a watch asks WSAAsyncSelect for the socket's messages (FD_READ and
//   FD_CLOSE, or FD_WRITE and FD_CONNECT) and, before each call, checks with
//   select() that the socket is ready. Winsock tells a state once (FD_WRITE
//   after a send that would block, FD_CLOSE once; an attempt that failed
//   before the watch began not at all), so a watch is checked once when it
//   starts and again after each call while the socket stays ready: ready
//   runs for as long as the socket is ready, as Qt's notifier does on Linux.
// WSAAsyncSelect rather than a select() on a thread: the socket's news
// arrive in the UI thread's own queue, in order with everything else, with
// no thread and nothing to hand over. Posted work, timers and watches are
// tied to this object: none runs after it has gone.
class WindowsEventLoop final : public EventLoop {
public:
    WindowsEventLoop();
    ~WindowsEventLoop() override;
    WindowsEventLoop(const WindowsEventLoop&) = delete;
    WindowsEventLoop& operator=(const WindowsEventLoop&) = delete;

    void post(std::function<void()> work) override;
    std::unique_ptr<Timer> timer(std::function<void()> fired) override;
    std::unique_ptr<Watch> watch(SocketHandle socket, Ready ready,
                                 std::function<void()> onReady) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tevrin
