/*
 * Checks how a network interface is classed from its numeric type and its uevent text, which
 * ueventSaysWwan first reduces to a yes or no for linkKind.
 */
#include "core/dialup/link_kind.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

TEST(LinkKind, FromTypeAndUevent)
{
    // For type 65534 the text decides: one whole line must read DEVTYPE=wwan, wherever it stands.
    // A longer name, a longer value or a trailing space spoils the match.
    const struct {
        std::uint64_t type;
        const char* uevent;
        LinkKind kind;
    } cases[] = {
        {512, "", LinkKind::Ppp},
        {512, "DEVTYPE=wwan", LinkKind::Ppp},
        {519, "", LinkKind::MobileBroadband},
        {65534, "DEVTYPE=wwan\nINTERFACE=wwan0\nIFINDEX=4", LinkKind::MobileBroadband},
        {65534, "INTERFACE=wwan0\nDEVTYPE=wwan", LinkKind::MobileBroadband},
        {65534, "INTERFACE=wwan0\nIFINDEX=4", LinkKind::NotALink},
        {65534, "DEVTYPE=wwanx", LinkKind::NotALink},
        {65534, "XDEVTYPE=wwan", LinkKind::NotALink},
        {65534, "DEVTYPE=wwan ", LinkKind::NotALink},
        {1, "DEVTYPE=wlan", LinkKind::NotALink},
        {772, "", LinkKind::NotALink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.uevent);
        EXPECT_EQ(linkKind(c.type, ueventSaysWwan(c.uevent)), c.kind);
    }
}

} // namespace
} // namespace tevrin
