#pragma once

#include <cstdint>
#include <string_view>

namespace tevrin {

// The kinds of network link that drop for idleness and so are watched.
enum class LinkKind {
    NotALink,
    Ppp,             // pppd's links: modems, PPPoE, Bluetooth dial-up, phones
    MobileBroadband, // raw-IP modems (qmi_wwan, MBIM, the wwan subsystem): no pppd
};

inline constexpr std::uint64_t LinkTypePpp = 512;   // ARPHRD_PPP
inline constexpr std::uint64_t LinkTypeRawIp = 519; // ARPHRD_RAWIP

// The kind of an interface from its link type and whether its uevent says
// DEVTYPE=wwan; a wwan device counts whatever its type (some are 65534).
LinkKind linkKind(std::uint64_t type, bool wwanDevType);

// Whether a uevent text ("DEVTYPE=wwan\nINTERFACE=wwan0\n...") has the line
// DEVTYPE=wwan.
bool ueventSaysWwan(std::string_view uevent);

} // namespace tevrin
