#pragma once

#include "core/ports/event_loop.h"

#include <QObject>

namespace tevrin {

// The event-loop port on Qt's loop of the calling thread: QMetaObject for
// posted work, a precise QTimer, QSocketNotifier. Posted work, timers and
// watches are tied to this object: none outlives it.
class QtEventLoop final : public EventLoop {
public:
    QtEventLoop() = default;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void post(std::function<void()> work) override;
    std::unique_ptr<Timer> timer(std::function<void()> fired) override;
    std::unique_ptr<Watch> watch(SocketHandle socket, Ready ready,
                                 std::function<void()> onReady) override;

private:
    // What posted work and the notifiers hang on: gone with this object.
    QObject context_;
};

} // namespace tevrin
