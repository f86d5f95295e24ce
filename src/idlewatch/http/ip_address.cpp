/*
 * Brings an address, given as numeric text or as a socket address, into one normal form and writes
 * it out again with a port. Text goes through getaddrinfo() and then, like a socket address,
 * through fromSockaddr(), which fills zeroed storage with family, address and IPv6 scope alone.
 * Comparison relies on that form.
 */
#include "idlewatch/http/ip_address.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace tevrin {

IpAddress IpAddress::fromText(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.contains('\0'))
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the same address would be listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST; // never a lookup
    addrinfo* list = nullptr;
    if (::getaddrinfo(bytes.constData(), nullptr, &hints, &list) != 0)
        return {};
    const IpAddress address = list ? fromSockaddr(list->ai_addr, list->ai_addrlen) : IpAddress();
    ::freeaddrinfo(list);
    return address;
}

IpAddress IpAddress::fromSockaddr(const sockaddr* address, socklen_t length)
{
    IpAddress result;
    if (!address || length < static_cast<socklen_t>(sizeof(sa_family_t)))
        return result;
    // Only the address (and an IPv6 scope) is copied, so that equal
    // addresses compare equal byte for byte.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in in4{};
        std::memcpy(&in4, address, sizeof in4);
        auto* out = reinterpret_cast<sockaddr_in*>(&result.storage_);
        out->sin_family = AF_INET;
        out->sin_addr = in4.sin_addr;
        result.length_ = sizeof(sockaddr_in);
    } else if (address->sa_family == AF_INET6 &&
               length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        auto* out = reinterpret_cast<sockaddr_in6*>(&result.storage_);
        out->sin6_family = AF_INET6;
        out->sin6_addr = in6.sin6_addr;
        out->sin6_scope_id = in6.sin6_scope_id;
        result.length_ = sizeof(sockaddr_in6);
    }
    return result;
}

int IpAddress::family() const
{
    return isNull() ? AF_UNSPEC : storage_.ss_family;
}

socklen_t IpAddress::toSockaddr(quint16 port, sockaddr_storage* out) const
{
    *out = storage_;
    // A null address has neither family: out stays zeroed and the length returned is 0.
    if (family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(out)->sin_port = htons(port);
    else if (family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(out)->sin6_port = htons(port);
    return length_;
}

bool operator==(const IpAddress& a, const IpAddress& b)
{
    // The length tells the families apart; two null addresses compare zero bytes and so are equal.
    return a.length_ == b.length_ && std::memcmp(&a.storage_, &b.storage_, a.length_) == 0;
}

} // namespace tevrin
