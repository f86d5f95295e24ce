#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// What a GET needs of its address, each part already as it goes on the
// wire: the host in its ASCII form (an IDN host in punycode), an IPv6 address
// without brackets; the path and query percent-encoded. The edge that parses
// the address gives them (here QUrl's fully encoded form).
struct RequestAddress {
    std::string host;
    int port = 80;
    std::string path;                 // empty: "/"
    std::optional<std::string> query; // without its '?'; empty but present: "?"
};

// The request target of a GET: the path and query, "/" for an empty path.
// Never holds a blank or a control character, whatever the parts hold.
std::string requestTarget(const RequestAddress& address);

// The Host header's value: the host, in brackets when it is an IPv6 address,
// and ":port" only when the port is not 80.
std::string hostHeaderValue(const RequestAddress& address);

// The whole HTTP/1.0 GET, ready for the wire. A header whose value is empty
// is left out. No user name, password or fragment is in the parts to send.
std::string buildRequest(const RequestAddress& address, std::string_view accept,
                         std::string_view userAgent);

} // namespace tevrin
