#include "core/http/http_client.h"
#include "platform/linux/net/socket_errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>
#include <set>

namespace tevrin::test {
namespace {

TEST(SocketErrorDescription, GivesTheTellingRowsExactly)
{
    const std::pair<int, const char*> rows[] = {
        {10051, "[10051] Network is unreachable"},
        {10053, "[10053] Software caused connection abort"},
        {10054, "[10054] Connection reset by peer"},
        {10060, "[10060] Connection timed out"},
        {10061, "[10061] Connection refused"},
        {10065, "[10065] No route to host"},
        {11001, "[11001] Host not found"},
    };
    for (const auto& [code, text] : rows)
        EXPECT_EQ(socketErrorDescription(code), text);
}

TEST(SocketErrorDescription, HasATextForEachOfTheFiftyCodesAndNoOther)
{
    std::set<int> listed = {10004, 10009, 10013, 10014, 10022, 10024, 10091,
                            10092, 10093, 11001, 11002, 11003, 11004};
    for (int code = 10035; code <= 10071; ++code)
        listed.insert(code);
    ASSERT_EQ(listed.size(), 50u);

    for (int code = 9990; code <= 11010; ++code) {
        const std::string text = socketErrorDescription(code);
        const std::string prefix = "[" + std::to_string(code) + "] ";
        ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
        const bool hasText = text != prefix + "(no description available)";
        EXPECT_EQ(hasText, listed.count(code) == 1) << text;
    }
    EXPECT_EQ(socketErrorDescription(0), "[0] (no description available)");
    EXPECT_EQ(socketErrorDescription(-5), "[-5] (no description available)");
}

TEST(WinsockCode, OfTheErrnosAConnectionMeets)
{
    const std::pair<int, int> rows[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},    {ENETUNREACH, 10051},   {EHOSTUNREACH, 10065},
        {ECONNRESET, 10054},   {ECONNABORTED, 10053}, {EAGAIN, 10035},        {ENOTSOCK, 10038},
        {ENETDOWN, 10050},     {EHOSTDOWN, 10064},    {EADDRNOTAVAIL, 10049}, {EACCES, 10013},
        {EPERM, 10013},        {EMFILE, 10024},       {ENOBUFS, 10055},       {EAFNOSUPPORT, 10047},
        {EPIPE, 10058},        {ENOTCONN, 10057},     {EINVAL, 10022},        {EIO, 10050},
    };
    for (const auto& [err, code] : rows)
        EXPECT_EQ(winsockCodeFromErrno(err), code) << "errno " << err;
}

TEST(WinsockCode, OfAFailedLookup)
{
    EXPECT_EQ(winsockCodeFromLookup(EAI_NONAME, 0), 11001);
    EXPECT_EQ(winsockCodeFromLookup(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(winsockCodeFromLookup(EAI_FAIL, 0), 11003);
    EXPECT_EQ(winsockCodeFromLookup(EAI_NODATA, 0), 11004);
    EXPECT_EQ(winsockCodeFromLookup(EAI_MEMORY, 0), 10055);
    EXPECT_EQ(winsockCodeFromLookup(EAI_SYSTEM, ETIMEDOUT), 10060);
}

TEST(ReceiveFailure, IsReportedUnlessItIsARoutineEndOfTheConnection)
{
    for (int code : {10035, 10038, 10053, 10054})
        EXPECT_FALSE(isReportedReceiveFailure(code)) << code;
    for (int code : {10050, 10051, 10052, 10055, 10057, 10060, 10065})
        EXPECT_TRUE(isReportedReceiveFailure(code)) << code;
}

TEST(HttpError, MessageIsTheCodeAColonAndTheDescription)
{
    const HttpError error(151, "404 Not Found");
    EXPECT_STREQ(error.what(), "151: 404 Not Found");
    EXPECT_EQ(error.code(), 151);
    EXPECT_EQ(error.description(), "404 Not Found");
}

} // namespace
} // namespace tevrin::test
