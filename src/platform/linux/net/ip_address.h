#pragma once

#include "core/ports/ip_address.h"

#include <cstdint>
#include <string_view>
#include <sys/socket.h>

namespace tevrin {

// The core's IpAddress on Linux holds a sockaddr_in or sockaddr_in6 (an
// IPv6 one with its scope, for link-local addresses), its port zero.

// Numeric text only, never a name: dotted IPv4 (with the short forms the C
// library accepts) or IPv6, with an optional "%scope". Null when the text is
// no address.
IpAddress ipAddressFromText(std::string_view text);
// An AF_INET or AF_INET6 address of `length` bytes; the port is not kept.
// Null for any other family, or when it is too short.
IpAddress ipAddressFromSockaddr(const sockaddr* address, socklen_t length);
// AF_INET, AF_INET6, or AF_UNSPEC for a null address.
int ipAddressFamily(const IpAddress& address);
// The socket address of address and port; its length (0 for a null one).
socklen_t toSockaddr(const IpAddress& address, std::uint16_t port, sockaddr_storage* out);

} // namespace tevrin
