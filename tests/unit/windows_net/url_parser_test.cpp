/*
 * Checks the Windows URL parser against the shared table of expected parts, then feeds one parsed
 * address to buildRequest and compares the bytes.
 */
#include "core/http/http_request.h"
#include "platform/windows/net/url_parser.h"
#include "unit/http/url_table.h"

#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

// The Windows half of the table the Linux parser (QUrl) is held to.
TEST(WindowsUrlParser, ReadsEveryRowOfTheTableAsQUrlDoes)
{
    for (const UrlRow& row : UrlTable) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(urlParts(parseUrlOnWindows(row.url)), row.parts);
    }
}

TEST(WindowsUrlParser, MakesTheSameRequestBytesAsLinux)
{
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \xBC escape.
    const auto parsed = parseUrlOnWindows("http://u:p@b\xC3\xBC"
                                          "cher.de:8080/a b?q=\xC3\xB6#f");
    ASSERT_TRUE(std::holds_alternative<RequestAddress>(parsed));
    EXPECT_EQ(buildRequest(std::get<RequestAddress>(parsed), "*/*", "UA"),
              "GET /a%20b?q=%C3%B6 HTTP/1.0\r\n"
              "Host: xn--bcher-kva.de:8080\r\n"
              "Accept: */*\r\n"
              "User-Agent: UA\r\n"
              "\r\n");
}

} // namespace
} // namespace tevrin::test
