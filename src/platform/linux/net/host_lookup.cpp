#include "platform/linux/net/host_lookup.h"

#include "platform/linux/net/ip_address.h"
#include "platform/linux/net/socket_errors.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace tevrin {

LookupResult systemResolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    LookupResult result;
    if (rc != 0) {
        result.error = winsockCodeFromLookup(rc, errno);
        return result;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        const IpAddress address = ipAddressFromSockaddr(entry->ai_addr, entry->ai_addrlen);
        if (!address.isNull() && std::find(result.addresses.begin(), result.addresses.end(),
                                           address) == result.addresses.end())
            result.addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    if (result.addresses.empty())
        result.error = winsock::NoData;
    return result;
}

IpAddress ThreadHostLookup::numericAddress(std::string_view text) const
{
    return ipAddressFromText(text);
}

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

void deliver(const std::shared_ptr<Channel>& channel, const LookupResult& result)
{
    std::lock_guard lock(channel->mutex);
    if (!channel->loop)
        return;
    channel->loop->post([channel, result] {
        // Taken out first: done may well destroy the pending lookup. Empty
        // when cancelled after the post but before it arrived.
        const HostLookup::Done done = std::move(channel->done);
        channel->done = nullptr;
        if (done)
            done(result);
    });
}

} // namespace

std::unique_ptr<HostLookup::Pending> ThreadHostLookup::start(EventLoop& loop, Resolver resolver,
                                                             std::string host, Done done)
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
            deliver(channel, result);
        }).detach();
    } catch (const std::system_error&) {
        deliver(channel, LookupResult{winsock::NoBufferSpace, {}});
    }
    return std::make_unique<ThreadLookup>(channel);
}

} // namespace tevrin
