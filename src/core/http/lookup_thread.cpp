#include "core/http/lookup_thread.h"

#include "core/http/socket_errors.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tevrin {

namespace {

// Shared by the lookup thread and the pending lookup. loop is only read by
// the thread under the mutex, so once the lookup is cancelled nothing more
// is posted; done is only touched on the loop's thread.
struct Channel {
    std::mutex mutex;
    EventLoop* loop = nullptr;
    HostLookup::Done done;
};

class ThreadLookup final : public HostLookup::Pending {
public:
    explicit ThreadLookup(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    ~ThreadLookup() override
    {
        std::lock_guard lock(channel_->mutex);
        channel_->loop = nullptr;
        channel_->done = nullptr;
    }

private:
    std::shared_ptr<Channel> channel_;
};

void deliver(const std::shared_ptr<Channel>& channel, LookupResult result)
{
    std::lock_guard lock(channel->mutex);
    if (!channel->loop)
        return;
    channel->loop->post([channel, result = std::move(result)] {
        // Taken out first: done may well destroy the pending lookup. Empty
        // when cancelled after the post but before it arrived.
        const HostLookup::Done done = std::exchange(channel->done, nullptr);
        if (done)
            done(result);
    });
}

} // namespace

std::unique_ptr<HostLookup::Pending> startLookupThread(EventLoop& loop, Resolver resolver,
                                                       std::string host, HostLookup::Done done)
{
    auto channel = std::make_shared<Channel>();
    channel->loop = &loop;
    channel->done = std::move(done);
    try {
        std::thread([channel, resolver = std::move(resolver), host = std::move(host)] {
            LookupResult result;
            try {
                result = resolver(host);
            } catch (...) {
                result = LookupResult{winsock::NoRecovery, {}};
            }
            deliver(channel, std::move(result));
        }).detach();
    } catch (const std::system_error&) {
        deliver(channel, LookupResult{winsock::NoBufferSpace, {}});
    }
    return std::make_unique<ThreadLookup>(channel);
}

} // namespace tevrin
