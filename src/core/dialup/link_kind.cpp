/*
 * Sorts a network interface into a kind of link by its numeric type and its uevent text, which is
 * scanned in place.
 */
#include "core/dialup/link_kind.h"

namespace tevrin {

LinkKind linkKind(std::uint64_t type, bool wwanDevType)
{
    if (type == LinkTypePpp)
        return LinkKind::Ppp;
    if (type == LinkTypeRawIp || wwanDevType)
        return LinkKind::MobileBroadband;
    return LinkKind::NotALink;
}

bool ueventSaysWwan(std::string_view uevent)
{
    constexpr std::string_view wanted = "DEVTYPE=wwan";
    while (!uevent.empty()) {
        const std::size_t nl = uevent.find('\n');
        // Compares the whole line, so DEVTYPE=wwan0 does not match; a last line without a newline
        // counts too.
        if (uevent.substr(0, nl) == wanted)
            return true;
        if (nl == std::string_view::npos)
            break;
        uevent.remove_prefix(nl + 1);
    }
    return false;
}

} // namespace tevrin
