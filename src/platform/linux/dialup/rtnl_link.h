#pragma once

#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace tevrin::rtnl {

// What a link message (RTM_NEWLINK, RTM_DELLINK) says about one interface.
struct LinkInfo {
    std::uint8_t family = 0; // AF_UNSPEC for the link itself, AF_BRIDGE for a bridge port's
    std::uint32_t ifindex = 0;
    std::uint16_t type = 0;  // ARPHRD_*
    std::uint32_t flags = 0; // IFF_*
    int carrier = -1;        // IFLA_CARRIER; -1 when the message has none
    char name[16] = {};      // IFNAMSIZ, NUL-terminated
};

// One netlink message found in a received datagram.
struct Message {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::uint32_t seq = 0;
    std::uint32_t portId = 0;
    const unsigned char* payload = nullptr;
    std::size_t payloadSize = 0;
    int error = 0; // NLMSG_ERROR: the errno it carries (0 for an acknowledgement)
};

// Walks the messages of a datagram. next() gives false at the end or at a
// header that does not fit, so a short or corrupt datagram is never read past.
class MessageReader {
public:
    MessageReader(const void* data, std::size_t size)
        : p_(static_cast<const unsigned char*>(data)), left_(size)
    {
    }
    bool next(Message& out);

private:
    const unsigned char* p_;
    std::size_t left_;
};

// Reads the payload of RTM_NEWLINK or RTM_DELLINK; nothing when it is too short,
// an attribute overruns it, or it names no interface in IFNAMSIZ bytes.
std::optional<LinkInfo> parseLink(const Message& msg);

// A non-blocking NETLINK_ROUTE socket of the program's network namespace,
// optionally joined to the link group so that the kernel queues a message for
// each link that appears, goes or changes.
class LinkSocket {
public:
    // `receiveBuffer` > 0 sets SO_RCVBUF (the kernel doubles it).
    SysResult<void> open(bool joinLinkGroup, int receiveBuffer = 0);
    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    std::uint32_t portId() const { return portId_; }

    // Asks for every link of the namespace, without their statistics.
    SysResult<void> requestDump(std::uint32_t seq);
    // One datagram into buf: its size. Fails with EAGAIN when none is queued
    // and waitMs is 0, ENOBUFS when the kernel had to drop messages.
    SysResult<std::size_t> receive(void* buf, std::size_t size, int waitMs);

private:
    UniqueFd fd_;
    std::uint32_t portId_ = 0;
};

} // namespace tevrin::rtnl
