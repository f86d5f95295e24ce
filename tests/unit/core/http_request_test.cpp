/*
 * Pins down the bytes the core sends for a GET: first the pieces from requestTarget() and
 * hostHeaderValue(), then the whole request from buildRequest(). Both tests loop over a table of
 * cases, with SCOPED_TRACE naming the one that failed. The results are compared as exact strings,
 * so a changed header order, line end or escape fails here.
 */
#include "core/http/http_request.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

// The parts as the edge hands them; what the core makes of them on the wire.
TEST(CoreRequest, TargetAndHostAreFormedFromTheParts)
{
    struct Case {
        const char* name;
        RequestAddress address;
        const char* target;
        const char* host;
    };
    // Port 80 is left out of the Host value and another port is written, 0 included. A query of
    // std::nullopt adds nothing, while an empty one still adds its question mark, so /p becomes
    // /p?.
    const Case cases[] = {
        {"empty_path", {"example.com", 80, "", std::nullopt}, "/", "example.com"},
        {"root", {"example.com", 80, "/", std::nullopt}, "/", "example.com"},
        {"other_port", {"example.com", 8080, "/a", std::nullopt}, "/a", "example.com:8080"},
        {"port_zero", {"example.com", 0, "/", std::nullopt}, "/", "example.com:0"},
        {"query_on_empty_path", {"example.com", 80, "", "x=1"}, "/?x=1", "example.com"},
        {"empty_query_kept", {"example.com", 80, "/p", ""}, "/p?", "example.com"},
        {"ipv6", {"::1", 80, "/", std::nullopt}, "/", "[::1]"},
        {"ipv6_port", {"::1", 81, "/", std::nullopt}, "/", "[::1]:81"},
        {"punycode",
         {"xn--bcher-kva.de", 80, "/%C3%A4", "%C3%B6=1"},
         "/%C3%A4?%C3%B6=1",
         "xn--bcher-kva.de"},
        // Whatever the edge lets through, nothing can end the request line.
        {"raw_blank_and_line_end",
         {"h", 80, "/a b\r\nX: 1", "c d"},
         "/a%20b%0D%0AX:%201?c%20d",
         "h"},
        {"raw_utf8_and_del", {"h", 80, "/\xC3\xA4\x7F", std::nullopt}, "/%C3%A4%7F", "h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestTarget(c.address), c.target);
        EXPECT_EQ(hostHeaderValue(c.address), c.host);
    }
}

TEST(CoreRequest, IsTheGetLineAndItsHeadersEndedByAnEmptyLine)
{
    struct Case {
        const char* name;
        const char* accept;
        const char* userAgent;
        const char* expected;
    };
    const Case cases[] = {
        {"both", "*/*", "UA",
         "GET /a HTTP/1.0\r\nHost: h:81\r\nAccept: */*\r\nUser-Agent: UA\r\n\r\n"},
        {"no_accept", "", "UA", "GET /a HTTP/1.0\r\nHost: h:81\r\nUser-Agent: UA\r\n\r\n"},
        {"no_user_agent", "*/*", "", "GET /a HTTP/1.0\r\nHost: h:81\r\nAccept: */*\r\n\r\n"},
        {"neither", "", "", "GET /a HTTP/1.0\r\nHost: h:81\r\n\r\n"},
    };
    // An empty accept or userAgent drops its whole header line and not just the value; the empty
    // line that ends the request stays in all four cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildRequest({"h", 81, "/a", std::nullopt}, c.accept, c.userAgent), c.expected);
    }
}

} // namespace
} // namespace tevrin::test
