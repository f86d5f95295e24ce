#include "platform/windows/net/host_lookup.h"

#include "core/http/lookup_thread.h"
#include "core/http/socket_errors.h"
#include "platform/windows/net/ip_address.h"
#include "platform/windows/net/winsock.h"
#include "platform/windows/utf16.h"

#include <algorithm>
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

std::unique_ptr<HostLookup::Pending> WindowsHostLookup::start(EventLoop& loop, Resolver resolver,
                                                              std::string host, Done done)
{
    return startLookupThread(loop, std::move(resolver), std::move(host), std::move(done));
}

} // namespace tevrin
