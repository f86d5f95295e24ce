/*
 * Resolves host names with getaddrinfo() and offers that through the lookup port. systemResolve()
 * blocks its caller until the resolver answers, so start() passes its resolver on to
 * startLookupThread() instead of calling it.
 */
#include "platform/linux/net/host_lookup.h"

#include "core/http/lookup_thread.h"
#include "platform/linux/net/ip_address.h"
#include "platform/linux/net/socket_errors.h"

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <utility>

namespace tevrin {

LookupResult systemResolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo() would list an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    LookupResult result;
    if (rc != 0) {
        // errno goes along because EAI_SYSTEM leaves the actual reason there.
        result.error = winsockCodeFromLookup(rc, errno);
        return result;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        const IpAddress address = ipAddressFromSockaddr(entry->ai_addr, entry->ai_addrlen);
        // Duplicates are dropped and the first one kept, so the resolver's order of preference
        // stands.
        if (!address.isNull() && std::find(result.addresses.begin(), result.addresses.end(),
                                           address) == result.addresses.end())
            result.addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    // A successful lookup that yields no usable address still counts as a failure.
    if (result.addresses.empty())
        result.error = winsock::NoData;
    return result;
}

IpAddress ThreadHostLookup::numericAddress(std::string_view text) const
{
    return ipAddressFromText(text);
}

std::unique_ptr<HostLookup::Pending> ThreadHostLookup::start(EventLoop& loop, Resolver resolver,
                                                             std::string host, Done done)
{
    return startLookupThread(loop, std::move(resolver), std::move(host), std::move(done));
}

} // namespace tevrin
