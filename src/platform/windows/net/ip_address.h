#pragma once

#include "core/ports/ip_address.h"

#include <cstdint>
#include <string_view>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace tevrin {

// The core's IpAddress on Windows holds a SOCKADDR_IN or SOCKADDR_IN6 (an
// IPv6 one with its scope), its port zero.

// Numeric text only, never a name: an IPv4 or IPv6 address, the latter
// with an optional "%scope". Null when the text is no address.
IpAddress ipAddressFromText(std::string_view text);
// An AF_INET or AF_INET6 address; the port is not kept. Null for any other
// family, or when it is too short.
IpAddress ipAddressFromSockaddr(const sockaddr* address, std::size_t length);
// AF_INET, AF_INET6, or AF_UNSPEC for a null address.
int ipAddressFamily(const IpAddress& address);
// The socket address of address and port; its length (0 for a null one).
int toSockaddr(const IpAddress& address, std::uint16_t port, sockaddr_storage* out);

} // namespace tevrin
