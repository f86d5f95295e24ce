#pragma once

#include "platform/linux/net/linux_http_client.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tevrin::test {

// Writes down every event of a client as one line, e.g. "OnConnected(0,OK) C"
// where a trailing " C" says Connected() was true while the event ran.
// Finished reads "Finished(ok)" or "Finished(151,404 Not Found)".
//
// It listens in front of whatever listener the client had (which hears each
// event first) and puts that one back when it goes. Each then* hook, when
// set, runs after the event is written down.
class FetchRecorder : public HttpClientListener {
public:
    explicit FetchRecorder(HttpClient& client) : client_(&client), before_(client.listener())
    {
        client.setListener(this);
    }
    ~FetchRecorder() override
    {
        if (client_ && client_->listener() == this)
            client_->setListener(before_);
    }
    // The client is gone before the recorder: there is no listener to give back.
    void clientDestroyed() { client_ = nullptr; }
    FetchRecorder(const FetchRecorder&) = delete;
    FetchRecorder& operator=(const FetchRecorder&) = delete;

    void OnConnected(int code, const std::string& text) override
    {
        if (before_)
            before_->OnConnected(code, text);
        note(QStringLiteral("OnConnected(%1,%2)").arg(code).arg(QString::fromStdString(text)));
        if (thenConnected)
            thenConnected();
    }
    void OnDisconnected(int code, const std::string& text) override
    {
        if (before_)
            before_->OnDisconnected(code, text);
        note(QStringLiteral("OnDisconnected(%1,%2)").arg(code).arg(QString::fromStdString(text)));
        if (thenDisconnected)
            thenDisconnected();
    }
    void OnEndTransfer(int direction) override
    {
        if (before_)
            before_->OnEndTransfer(direction);
        note(QStringLiteral("OnEndTransfer(%1)").arg(direction));
        if (thenEndTransfer)
            thenEndTransfer();
    }
    void OnError(int code, const std::string& text) override
    {
        if (before_)
            before_->OnError(code, text);
        note(QStringLiteral("OnError(%1,%2)").arg(code).arg(QString::fromStdString(text)));
    }
    void Finished(bool ok, int code, const std::string& text) override
    {
        if (before_)
            before_->Finished(ok, code, text);
        ++finishedCount;
        busyAtFinished = client_->Busy();
        events
            << (ok ? QStringLiteral("Finished(ok)")
                   : QStringLiteral("Finished(%1,%2)").arg(code).arg(QString::fromStdString(text)));
        if (thenFinished)
            thenFinished();
    }

    // Marks a point in the course, such as the return of a call.
    void mark(const QString& text) { events << text; }

    // Runs the event loop until the fetch has finished. The limit only keeps
    // a broken fetch from hanging the suite.
    bool waitFinished(int count = 1)
    {
        return QTest::qWaitFor([&] { return finishedCount >= count; }, 60'000);
    }

    QStringList events;
    int finishedCount = 0;
    bool busyAtFinished = true;
    std::function<void()> thenConnected;
    std::function<void()> thenDisconnected;
    std::function<void()> thenEndTransfer;
    std::function<void()> thenFinished;

private:
    void note(const QString& text)
    {
        events << (client_->Connected() ? text + QStringLiteral(" C") : text);
    }

    HttpClient* client_;
    HttpClientListener* before_;
};

// A resolver that blocks until released, counting its calls; the threads it
// holds end when it is released (at the latest when it is destroyed).
class BlockingResolver {
public:
    BlockingResolver() : state_(std::make_shared<State>()) {}
    ~BlockingResolver() { release(); }

    Resolver resolver(LookupResult result = LookupResult{11001, {}}) const
    {
        return [state = state_, result](const std::string& host) {
            std::unique_lock lock(state->mutex);
            state->hosts << QString::fromStdString(host);
            state->released.wait(lock, [&] { return state->free; });
            ++state->returned;
            state->released.notify_all();
            return result;
        };
    }

    // Runs the event loop until a lookup thread is inside the resolver.
    bool waitEntered() const
    {
        return QTest::qWaitFor([&] { return !hosts().isEmpty(); }, 60'000);
    }

    // Waits (blocking) until count calls have returned.
    void waitReturned(int count) const
    {
        std::unique_lock lock(state_->mutex);
        state_->released.wait(lock, [&] { return state_->returned >= count; });
    }

    QStringList hosts() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->hosts;
    }

    void release()
    {
        std::lock_guard lock(state_->mutex);
        state_->free = true;
        state_->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        QStringList hosts;
        bool free = false;
        int returned = 0;
    };
    std::shared_ptr<State> state_;
};

} // namespace tevrin::test
