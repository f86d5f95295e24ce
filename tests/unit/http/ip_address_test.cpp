/*
 * Checks the conversions of IpAddress from text and from socket addresses, and back again.
 * describe() turns an address into a sockaddr and prints that, so the table compares what a
 * connect call would be given. A second test covers equality and the socket addresses that must
 * yield a null address.
 */
#include "platform/linux/net/ip_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace tevrin {
namespace {

// The address back as text, with the port the socket address carries.
std::string describe(const IpAddress& address, std::uint16_t port)
{
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(address, port, &storage);
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET && length == sizeof(sockaddr_in)) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text);
        return std::string(text) + " port " + std::to_string(ntohs(in4->sin_port));
    }
    if (storage.ss_family == AF_INET6 && length == sizeof(sockaddr_in6)) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return std::string(text) + " scope " + std::to_string(in6->sin6_scope_id) + " port " +
               std::to_string(ntohs(in6->sin6_port));
    }
    return "null";
}

TEST(IpAddress, NumericTextOnly)
{
    struct Row {
        const char* text;
        const char* socket; // what the socket calls get, at port 80
    };
    // An IPv4-mapped address stays IPv6, as its scope in the expected text shows. Brackets, as
    // used in URLs, and a trailing blank make the text invalid; they are not stripped.
    const Row rows[] = {
        {"127.0.0.1", "127.0.0.1 port 80"},
        {"127.1", "127.0.0.1 port 80"}, // the short form the C library takes
        {"::1", "::1 scope 0 port 80"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1 scope 0 port 80"},
        {"fe80::1%7", "fe80::1 scope 7 port 80"},
        {"fe80::1%lo", "fe80::1 scope 1 port 80"}, // an interface by name: lo is 1
        {"", "null"},
        {"localhost", "null"}, // a name: never looked up here
        {"example.com", "null"},
        {"1.2.3.4.5", "null"},
        {"[::1]", "null"},
        {"::1 ", "null"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(describe(ipAddressFromText(row.text), 80), row.socket) << row.text;
}

// The address is taken from a socket at port 8080, yet it equals one read from text and prints
// port 0 when asked for 0, so the port is not part of it. An IPv4 address and its IPv4-mapped IPv6
// form count as different.
TEST(IpAddress, EqualAddressesCompareEqualWhateverTheirPortWas)
{
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(8080);
    in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const IpAddress fromSocket =
        ipAddressFromSockaddr(reinterpret_cast<sockaddr*>(&in4), sizeof in4);
    EXPECT_EQ(fromSocket, ipAddressFromText("127.0.0.1"));
    EXPECT_FALSE(fromSocket == ipAddressFromText("127.0.0.2"));
    EXPECT_FALSE(fromSocket == ipAddressFromText("::ffff:127.0.0.1"));
    EXPECT_EQ(describe(fromSocket, 0), "127.0.0.1 port 0");

    sockaddr unix_{};
    unix_.sa_family = AF_UNIX;
    EXPECT_TRUE(ipAddressFromSockaddr(&unix_, sizeof unix_).isNull());
    // One byte less than a sockaddr_in must give a null address, even though the family field is
    // present and says AF_INET.
    EXPECT_TRUE(ipAddressFromSockaddr(reinterpret_cast<sockaddr*>(&in4), sizeof in4 - 1).isNull())
        << "shorter than its family's address";
}

} // namespace
} // namespace tevrin
