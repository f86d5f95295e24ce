#include "qt/qt_event_loop.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace tevrin {

namespace {

class QtTimer final : public EventLoop::Timer {
public:
    explicit QtTimer(std::function<void()> fired)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [fired = std::move(fired)] { fired(); });
    }
    void start(int ms) override { timer_.start(ms); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

class QtWatch final : public EventLoop::Watch {
public:
    QtWatch(QObject* context, SocketHandle socket, EventLoop::Ready ready,
            std::function<void()> onReady)
        : notifier_(new QSocketNotifier(static_cast<qintptr>(socket),
                                        ready == EventLoop::Ready::Read ? QSocketNotifier::Read
                                                                        : QSocketNotifier::Write,
                                        context))
    {
        QObject::connect(notifier_, &QSocketNotifier::activated,
                         [onReady = std::move(onReady)] { onReady(); });
    }
    ~QtWatch() override
    {
        // It may be in the middle of emitting, so it is deleted later.
        if (!notifier_)
            return;
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        notifier_->deleteLater();
    }

private:
    // A child of the loop's context: if that goes first, so does this.
    QPointer<QSocketNotifier> notifier_;
};

} // namespace

void QtEventLoop::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<EventLoop::Timer> QtEventLoop::timer(std::function<void()> fired)
{
    return std::make_unique<QtTimer>(std::move(fired));
}

std::unique_ptr<EventLoop::Watch> QtEventLoop::watch(SocketHandle socket, Ready ready,
                                                     std::function<void()> onReady)
{
    return std::make_unique<QtWatch>(&context_, socket, ready, std::move(onReady));
}

} // namespace tevrin
