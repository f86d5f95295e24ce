#include "idlewatch/http/host_lookup.h"

#include "idlewatch/http/socket_errors.h"

#include <QMetaObject>
#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace tevrin {

LookupResult systemResolve(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list);
    LookupResult result;
    if (rc != 0) {
        result.error = winsockCodeFromLookup(rc, errno);
        return result;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        const IpAddress address = IpAddress::fromSockaddr(entry->ai_addr, entry->ai_addrlen);
        if (!address.isNull() && !result.addresses.contains(address))
            result.addresses.append(address);
    }
    ::freeaddrinfo(list);
    if (result.addresses.isEmpty())
        result.error = winsock::NoData;
    return result;
}

// Shared by the lookup thread and the PendingLookup. receiver is only read
// by the thread under the mutex, so once cancel() has cleared it nothing
// more is posted; done is only touched on the receiver's thread.
struct PendingLookup::Channel {
    std::mutex mutex;
    QObject* receiver = nullptr;
    Done done;
};

PendingLookup::PendingLookup(QObject* receiver, const Resolver& resolver, const QString& host,
                             Done done)
    : channel_(std::make_shared<Channel>())
{
    channel_->receiver = receiver;
    channel_->done = std::move(done);

    auto deliver = [](const std::shared_ptr<Channel>& channel, const LookupResult& result) {
        std::lock_guard lock(channel->mutex);
        if (!channel->receiver)
            return;
        QMetaObject::invokeMethod(
            channel->receiver,
            [channel, result] {
                // Taken out first: done may well destroy the PendingLookup.
                // Empty when cancelled after the post but before it arrived.
                const Done done = std::move(channel->done);
                channel->done = nullptr;
                if (done)
                    done(result);
            },
            Qt::QueuedConnection);
    };

    try {
        std::thread([channel = channel_, resolver, host, deliver] {
            LookupResult result;
            try {
                result = resolver(host);
            } catch (...) {
                result = LookupResult{winsock::NoRecovery, {}};
            }
            deliver(channel, result);
        }).detach();
    } catch (const std::system_error&) {
        deliver(channel_, LookupResult{winsock::NoBufferSpace, {}});
    }
}

PendingLookup::~PendingLookup()
{
    cancel();
}

void PendingLookup::cancel()
{
    std::lock_guard lock(channel_->mutex);
    channel_->receiver = nullptr;
    channel_->done = nullptr;
}

} // namespace tevrin
