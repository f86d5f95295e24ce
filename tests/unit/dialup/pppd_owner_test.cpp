#include "platform/linux/dialup/pppd_owner.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tevrin {
namespace {

TEST(PidFile, OnlyAPlainPidAboveOneIsTaken)
{
    const struct {
        const char* text;
        std::optional<pid_t> pid;
        const char* interfaceName;
    } cases[] = {
        {"1234\n", 1234, ""},
        {"1234", 1234, ""},
        {"1234\nppp0\n", 1234, "ppp0"},
        {"1234 \r\nisp0 \r\n", 1234, "isp0"},
        {"2\n", 2, ""},
        {"2147483647\n", 2147483647, ""},
        {"1\n", std::nullopt, ""},
        {"0\n", std::nullopt, ""},
        {"-1\n", std::nullopt, ""},
        {"-1234\n", std::nullopt, ""},
        {"+1234\n", std::nullopt, ""},
        {" 1234\n", std::nullopt, ""},
        {"2147483648\n", std::nullopt, ""},
        {"99999999999999999999\n", std::nullopt, ""},
        {"12ab\n", std::nullopt, ""},
        {"\n1234\n", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const auto info = parsePidFile(c.text);
        ASSERT_EQ(info.has_value(), c.pid.has_value());
        if (info) {
            EXPECT_EQ(info->pid, *c.pid);
            EXPECT_EQ(info->interfaceName, c.interfaceName);
        }
    }
}

TEST(ProcStat, NameAndStateOfTheRightProcess)
{
    const struct {
        const char* text;
        pid_t pid;
        std::optional<std::string> comm;
        char state;
    } cases[] = {
        {"4321 (pppd) S 1 4321 4321 0 -1 4194560", 4321, "pppd", 'S'},
        {"4321 (pppd) Z 1 4321", 4321, "pppd", 'Z'},
        {"77 (my (odd) name) R 1 2 3", 77, "my (odd) name", 'R'},
        {"77 (a b) D 1", 77, "a b", 'D'},
        {"4321 (pppd) S 1", 4322, std::nullopt, '?'},
        {"4321 pppd S 1", 4321, std::nullopt, '?'},
        {"4321 (pppd)", 4321, std::nullopt, '?'},
        {"", 1, std::nullopt, '?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stat = parseProcStat(c.text, c.pid);
        ASSERT_EQ(stat.has_value(), c.comm.has_value());
        if (stat) {
            EXPECT_EQ(stat->comm, *c.comm);
            EXPECT_EQ(stat->state, c.state);
        }
    }
}

} // namespace
} // namespace tevrin
