#pragma once

#include <QStringView>
#include <QtGlobal>
#include <sys/socket.h>

namespace tevrin {

// One IPv4 or IPv6 address (an IPv6 one with its scope, for link-local
// addresses), kept the way the socket calls take it.
class IpAddress {
public:
    IpAddress() = default;

    // Numeric text only, never a name: dotted IPv4 (with the short forms
    // the C library accepts) or IPv6, with an optional "%scope". Null when
    // the text is no address.
    static IpAddress fromText(QStringView text);
    // An AF_INET or AF_INET6 address of `length` bytes; the port is not
    // kept. Null for any other family, or when it is too short.
    static IpAddress fromSockaddr(const sockaddr* address, socklen_t length);

    bool isNull() const { return length_ == 0; }
    int family() const;
    // The socket address of this address and the port; its length.
    socklen_t toSockaddr(quint16 port, sockaddr_storage* out) const;

    friend bool operator==(const IpAddress& a, const IpAddress& b);

private:
    sockaddr_storage storage_{}; // port zero
    socklen_t length_ = 0;
};

} // namespace tevrin
