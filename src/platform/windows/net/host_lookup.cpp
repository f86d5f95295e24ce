#include "platform/windows/net/host_lookup.h"

#include "core/http/socket_errors.h"
#include "platform/windows/net/ip_address.h"
#include "platform/windows/net/winsock.h"
#include "platform/windows/utf16.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tevrin {

LookupResult systemResolve(const std::string& host)
{
    // Its own session: the thread may well outlive every other part.
    const WinsockSession winsock;
    const std::wstring name = win::toUtf16Lossy(host);
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* list = nullptr;
    LookupResult result;
    if (const int rc = ::GetAddrInfoW(name.c_str(), nullptr, &hints, &list); rc != 0) {
        result.error = rc;
        return result;
    }
    for (const ADDRINFOW* entry = list; entry; entry = entry->ai_next) {
        const IpAddress address = ipAddressFromSockaddr(entry->ai_addr, entry->ai_addrlen);
        if (!address.isNull() && std::find(result.addresses.begin(), result.addresses.end(),
                                           address) == result.addresses.end())
            result.addresses.push_back(address);
    }
    ::FreeAddrInfoW(list);
    if (result.addresses.empty())
        result.error = winsock::NoData;
    return result;
}

IpAddress WindowsHostLookup::numericAddress(std::string_view text) const
{
    return ipAddressFromText(text);
}

namespace {

// What the lookup's thread and the pending lookup share. The thread reads
// loop only under the mutex, so nothing is posted once the lookup is
// cancelled; done is only touched on the loop's thread.
struct Answer {
    std::mutex mutex;
    EventLoop* loop = nullptr;
    HostLookup::Done done;

    void post(std::shared_ptr<Answer> self, LookupResult result)
    {
        std::lock_guard lock(mutex);
        if (!loop)
            return;
        loop->post([self = std::move(self), result = std::move(result)] {
            // Moved out first: done may well destroy the pending lookup.
            // Empty when the lookup was cancelled while this was queued.
            const HostLookup::Done answer = std::exchange(self->done, nullptr);
            if (answer)
                answer(result);
        });
    }
};

class ThreadLookup final : public HostLookup::Pending {
public:
    explicit ThreadLookup(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
    ~ThreadLookup() override
    {
        std::lock_guard lock(answer_->mutex);
        answer_->loop = nullptr;
        answer_->done = nullptr;
    }

private:
    std::shared_ptr<Answer> answer_;
};

} // namespace

std::unique_ptr<HostLookup::Pending> WindowsHostLookup::start(EventLoop& loop, Resolver resolver,
                                                              std::string host, Done done)
{
    auto answer = std::make_shared<Answer>();
    answer->loop = &loop;
    answer->done = std::move(done);
    try {
        std::thread([answer, resolver = std::move(resolver), host = std::move(host)] {
            LookupResult result;
            try {
                result = resolver(host);
            } catch (...) {
                result = LookupResult{winsock::NoRecovery, {}};
            }
            answer->post(answer, std::move(result));
        }).detach();
    } catch (const std::system_error&) {
        answer->post(answer, LookupResult{winsock::NoBufferSpace, {}});
    }
    return std::make_unique<ThreadLookup>(answer);
}

} // namespace tevrin
