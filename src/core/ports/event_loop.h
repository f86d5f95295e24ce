#pragma once

// The event loop of the UI thread, as the shell runs it (Qt's here). The
// core's asynchronous work (the HTTP client's course) runs on it: work posted
// for later, one-shot timers, sockets watched until they can be read or
// written. Every callback runs on that thread, never inside the call that
// set it up.

#include <cstdint>
#include <functional>
#include <memory>

namespace tevrin {

// A socket as the system names it: a descriptor here, a SOCKET on Windows.
using SocketHandle = std::intptr_t;

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs work later, from the loop, after what is already queued. Work
    // still pending when the loop object goes is dropped. The one call that
    // may come from any thread (a name lookup's answer does), as long as
    // the loop object lives.
    virtual void post(std::function<void()> work) = 0;

    // A one-shot timer. Gone or stopped, it never fires.
    class Timer {
    public:
        virtual ~Timer() = default;
        // (Re)starts it: fired runs once, ms milliseconds from now.
        virtual void start(int ms) = 0;
        virtual void stop() = 0;
    };
    virtual std::unique_ptr<Timer> timer(std::function<void()> fired) = 0;

    // Watching a socket until it can be read (or the peer closed), or
    // written (or a connection attempt ended). ready runs each time it is;
    // destroying the watch stops it, also from inside ready itself.
    enum class Ready { Read, Write };
    class Watch {
    public:
        virtual ~Watch() = default;
    };
    virtual std::unique_ptr<Watch> watch(SocketHandle socket, Ready ready,
                                         std::function<void()> onReady) = 0;
};

} // namespace tevrin
