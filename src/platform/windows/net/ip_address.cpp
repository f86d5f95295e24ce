#include "platform/windows/net/ip_address.h"

#include "platform/windows/net/winsock.h"
#include "platform/windows/utf16.h"

#include <cstddef>
#include <cstring>

namespace tevrin {

static_assert(sizeof(sockaddr_in6) <= IpAddress::Capacity);

IpAddress ipAddressFromText(std::string_view text)
{
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return {};
    const WinsockSession winsock;
    const std::wstring wide = win::toUtf16Lossy(text);
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST; // never a lookup
    ADDRINFOW* list = nullptr;
    if (::GetAddrInfoW(wide.c_str(), nullptr, &hints, &list) != 0)
        return {};
    const IpAddress address =
        list ? ipAddressFromSockaddr(list->ai_addr, list->ai_addrlen) : IpAddress();
    ::FreeAddrInfoW(list);
    return address;
}

IpAddress ipAddressFromSockaddr(const sockaddr* address, std::size_t length)
{
    if (!address || length < sizeof(address->sa_family))
        return {};
    // Only the address (and an IPv6 scope) is copied, so that equal
    // addresses compare equal byte for byte.
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in4{};
        std::memcpy(&in4, address, sizeof in4);
        sockaddr_in out{};
        out.sin_family = AF_INET;
        out.sin_addr = in4.sin_addr;
        return IpAddress::fromBytes(&out, sizeof out);
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        sockaddr_in6 out{};
        out.sin6_family = AF_INET6;
        out.sin6_addr = in6.sin6_addr;
        out.sin6_scope_id = in6.sin6_scope_id;
        return IpAddress::fromBytes(&out, sizeof out);
    }
    return {};
}

int ipAddressFamily(const IpAddress& address)
{
    if (address.size() < offsetof(sockaddr, sa_family) + sizeof(ADDRESS_FAMILY))
        return AF_UNSPEC;
    ADDRESS_FAMILY family;
    std::memcpy(&family, address.data() + offsetof(sockaddr, sa_family), sizeof family);
    return family;
}

int toSockaddr(const IpAddress& address, std::uint16_t port, sockaddr_storage* out)
{
    *out = sockaddr_storage{};
    std::memcpy(out, address.data(), address.size());
    if (ipAddressFamily(address) == AF_INET)
        reinterpret_cast<sockaddr_in*>(out)->sin_port = ::htons(port);
    else if (ipAddressFamily(address) == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(out)->sin6_port = ::htons(port);
    return static_cast<int>(address.size());
}

} // namespace tevrin
