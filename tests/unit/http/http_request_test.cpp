#include "platform/linux/net/linux_http_client.h"
#include "qt/http_request.h"
#include "unit/http/url_table.h"

#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

struct RequestCase {
    const char* url;
    const char* target;
    const char* host;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.url;
}

class RequestTargetAndHost : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTargetAndHost, AreFormedFromTheAddress)
{
    const RequestCase& c = GetParam();
    const QUrl url(QString::fromUtf8(c.url));
    const RequestAddress address = requestAddress(url);
    EXPECT_EQ(requestTarget(address), c.target);
    EXPECT_EQ(hostHeaderValue(address), c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestTargetAndHost,
    ::testing::Values(RequestCase{"http://example.com", "/", "example.com"},
                      RequestCase{"http://example.com/", "/", "example.com"},
                      RequestCase{"http://example.com:80/a", "/a", "example.com"},
                      RequestCase{"http://example.com:8080/a", "/a", "example.com:8080"},
                      RequestCase{"http://example.com:0/", "/", "example.com:0"},
                      RequestCase{"http://example.com?x=1", "/?x=1", "example.com"},
                      RequestCase{"http://example.com/p?", "/p?", "example.com"},
                      RequestCase{"http://Example.COM/Path/Is/Kept", "/Path/Is/Kept",
                                  "example.com"},
                      RequestCase{"http://user:secret@example.com/a#section", "/a", "example.com"},
                      RequestCase{"http://[::1]/", "/", "[::1]"},
                      RequestCase{"http://[::1]:81/", "/", "[::1]:81"},
                      RequestCase{"http://10.0.0.1:8000/x", "/x", "10.0.0.1:8000"},
                      RequestCase{"http://b\xC3\xBC"
                                  "cher.de/\xC3\xA4?\xC3\xB6=1",
                                  "/%C3%A4?%C3%B6=1", "xn--bcher-kva.de"},
                      RequestCase{"http://B\xC3\x9C"
                                  "CHER.de/",
                                  "/", "xn--bcher-kva.de"},
                      RequestCase{"http://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/", "/",
                                  "xn--fsqu00a.xn--0zwm56d"},
                      RequestCase{"http://example.com/a b?c d", "/a%20b?c%20d", "example.com"},
                      RequestCase{"http://example.com/a\r\nX-Injected: 1",
                                  "/a%0D%0AX-Injected:%201", "example.com"},
                      RequestCase{"http://example.com/tab\there", "/tab%09here", "example.com"},
                      RequestCase{"http://example.com/%7Euser/%2F", "/~user/%2F", "example.com"}));

// The Linux half of the table every edition's parser is held to.
TEST(UrlTable, QUrlReadsEveryRowAsTheTableSays)
{
    for (const UrlRow& row : UrlTable) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(urlParts(parseUrlWithQt(row.url)), row.parts);
    }
}

TEST(Request, IsTheGetLineAndTheThreeHeadersEndedByAnEmptyLine)
{
    const LinuxHttpClient client;
    const std::string request =
        buildRequest(requestAddress(QUrl(QStringLiteral("http://u:p@example.com:8080/a b?q=1#f"))),
                     client.Accept, client.UserAgent);
    EXPECT_EQ(request, "GET /a%20b?q=1 HTTP/1.0\r\n"
                       "Host: example.com:8080\r\n"
                       "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */* \r\n"
                       "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.2)\r\n"
                       "\r\n");
}

TEST(Request, TheAcceptValueIsFiftySevenCharactersEndingInABlank)
{
    const LinuxHttpClient client;
    EXPECT_EQ(client.Accept.size(), 57);
    EXPECT_EQ(client.Accept.back(), ' ');
}

TEST(Request, AHeaderWithAnEmptyValueIsNotSent)
{
    struct Case {
        const char* accept;
        const char* userAgent;
        const char* expected;
    };
    const Case cases[] = {
        {"", "UA", "GET / HTTP/1.0\r\nHost: h\r\nUser-Agent: UA\r\n\r\n"},
        {"*/*", "", "GET / HTTP/1.0\r\nHost: h\r\nAccept: */*\r\n\r\n"},
        {"", "", "GET / HTTP/1.0\r\nHost: h\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - &cases[0]));
        const std::string request =
            buildRequest(requestAddress(QUrl(QStringLiteral("http://h/"))), c.accept, c.userAgent);
        EXPECT_EQ(request, c.expected);
    }
}

TEST(Request, NeverHoldsARawBlankOrLineBreakInTheRequestLine)
{
    const char* urls[] = {"http://h/a b",      "http://h/a\rb",  "http://h/a\nb",
                          "http://h/?a b\r\n", "http://h/%zz x", "http://h/\x7F"};
    for (const char* text : urls) {
        const std::string request =
            buildRequest(requestAddress(QUrl(QString::fromUtf8(text))), {}, {});
        const std::string line = request.substr(0, request.find("\r\n"));
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2) << text;
        EXPECT_EQ(line.find_first_of("\r\n\x7F"), std::string::npos) << text;
    }
}

} // namespace
} // namespace tevrin::test
