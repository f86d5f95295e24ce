/*
 * Lists and watches network interfaces over an rtnetlink socket. requestDump() sends one
 * RTM_GETLINK request, receive() takes one datagram into the caller's buffer, MessageReader cuts
 * it into messages, and parseLink() turns a link message's payload into a LinkInfo. A Message
 * points into the receive buffer, so that buffer must stay unchanged while the message is in use;
 * a LinkInfo is a copy. open() has to succeed before either socket call is made.
 */
#include "platform/linux/dialup/rtnl_link.h"

#include <cerrno>
#include <cstring>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tevrin::rtnl {

namespace {

// Netlink pads messages and attributes to four bytes: a length of 5 takes up 8, a length of 8
// stays 8.
constexpr std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

} // namespace

bool MessageReader::next(Message& out)
{
    nlmsghdr h{};
    if (left_ < sizeof h)
        return false;
    std::memcpy(&h, p_, sizeof h);
    // A length shorter than the header would make the payload size below wrap around, and a length
    // of zero would keep the walk on the same message forever.
    if (h.nlmsg_len < sizeof h || h.nlmsg_len > left_)
        return false;
    out.type = h.nlmsg_type;
    out.flags = h.nlmsg_flags;
    out.seq = h.nlmsg_seq;
    out.portId = h.nlmsg_pid;
    out.payload = p_ + sizeof h;
    out.payloadSize = h.nlmsg_len - sizeof h;
    out.error = 0;
    if (h.nlmsg_type == NLMSG_ERROR) {
        nlmsgerr e{};
        if (out.payloadSize >= sizeof e.error) {
            std::memcpy(&e.error, out.payload, sizeof e.error);
            // The kernel sends errnos negated, so -ENODEV comes out as ENODEV.
            out.error = e.error < 0 ? -e.error : e.error;
        } else {
            out.error = EPROTO;
        }
    }
    const std::size_t step = align4(h.nlmsg_len);
    // The last message may lack its padding: with 30 bytes left and a length of 30 the step is 32,
    // and subtracting it would wrap left_ around.
    if (step >= left_) {
        left_ = 0;
    } else {
        p_ += step;
        left_ -= step;
    }
    return true;
}

std::optional<LinkInfo> parseLink(const Message& msg)
{
    ifinfomsg ifi{};
    if (msg.payloadSize < sizeof ifi)
        return std::nullopt;
    std::memcpy(&ifi, msg.payload, sizeof ifi);
    if (ifi.ifi_index <= 0)
        return std::nullopt;
    LinkInfo out;
    out.family = ifi.ifi_family;
    out.ifindex = static_cast<std::uint32_t>(ifi.ifi_index);
    out.type = ifi.ifi_type;
    out.flags = ifi.ifi_flags;
    bool named = false;
    std::size_t off = align4(sizeof ifi);
    while (off + sizeof(rtattr) <= msg.payloadSize) {
        rtattr a{};
        std::memcpy(&a, msg.payload + off, sizeof a);
        // The loop's condition keeps off below payloadSize, so this subtraction can't wrap. A zero
        // length has to be refused too, as off would never move on.
        if (a.rta_len < sizeof a || a.rta_len > msg.payloadSize - off)
            return std::nullopt;
        const unsigned char* data = msg.payload + off + sizeof a;
        const std::size_t size = a.rta_len - sizeof a;
        switch (a.rta_type) {
        case IFLA_IFNAME: {
            const auto* end = static_cast<const unsigned char*>(std::memchr(data, 0, size));
            const auto len = end == nullptr ? size : static_cast<std::size_t>(end - data);
            // The NUL must lie inside the attribute and within the 16 bytes of out.name. For
            // "eth0" len is 4, and the copy takes five bytes to bring the NUL along.
            if (end == nullptr || len == 0 || len >= sizeof out.name)
                return std::nullopt;
            std::memcpy(out.name, data, len + 1);
            named = true;
            break;
        }
        case IFLA_CARRIER:
            if (size >= 1)
                out.carrier = data[0];
            break;
        default:
            break;
        }
        // Rounding up may carry off past the payload's end after the last attribute; the loop's
        // condition then ends the walk.
        off += align4(a.rta_len);
    }
    if (!named)
        return std::nullopt;
    return out;
}

SysResult<void> LinkSocket::open(bool joinLinkGroup, int receiveBuffer)
{
    UniqueFd fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!fd.valid())
        return SysError{errno};
    if (receiveBuffer > 0)
        setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = joinLinkGroup ? RTMGRP_LINK : 0;
    socklen_t len = sizeof addr;
    // Binding with nl_pid 0 lets the kernel choose the port id, and getsockname() reads back which
    // one it chose.
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return SysError{errno};
    // The members change only after every step has succeeded; on a failure the local descriptor is
    // dropped and the object stays as it was.
    fd_ = std::move(fd);
    portId_ = addr.nl_pid;
    return {};
}

SysResult<void> LinkSocket::requestDump(std::uint32_t seq)
{
    // The request as it goes on the wire. Each part is a multiple of four bytes, so no padding
    // comes between them and sizeof req is the message length: 16 + 16 + 4 + 4 = 40.
    struct {
        nlmsghdr h;
        ifinfomsg ifi;
        rtattr maskAttr;
        std::uint32_t mask;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = RTM_GETLINK;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.h.nlmsg_seq = seq;
    req.ifi.ifi_family = AF_UNSPEC;
    // The counters come from sysfs; leaving them out shortens a dump of many links.
    req.maskAttr.rta_len = sizeof req.maskAttr + sizeof req.mask;
    req.maskAttr.rta_type = IFLA_EXT_MASK;
    req.mask = RTEXT_FILTER_SKIP_STATS;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t n = 0;
    do {
        n = sendto(fd_.get(), &req, sizeof req, 0, reinterpret_cast<const sockaddr*>(&kernel),
                   sizeof kernel);
    } while (n < 0 && errno == EINTR);
    return sysResult(n >= 0);
}

SysResult<std::size_t> LinkSocket::receive(void* buf, std::size_t size, int waitMs)
{
    for (;;) {
        // With MSG_TRUNC recv() returns the datagram's full length even when the buffer is
        // smaller: 9000 bytes into a buffer of 8192 gives 9000, which shows the cut.
        const ssize_t n = recv(fd_.get(), buf, size, MSG_DONTWAIT | MSG_TRUNC);
        if (n >= 0) {
            // A datagram larger than the buffer was cut: its messages can't be trusted.
            const auto got = static_cast<std::size_t>(n);
            if (got > size)
                return SysError{EMSGSIZE};
            return got;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EAGAIN || waitMs <= 0)
            return SysError{err};
        pollfd p{fd_.get(), POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
        if (ready == 0)
            return SysError{ETIMEDOUT};
        // A poll interrupted by a signal is not started again: the next recv() gives either the
        // datagram or EAGAIN.
        if (ready < 0 && errno != EINTR)
            return SysError{errno};
        waitMs = 0; // one wait only: the kernel answers a dump at once
    }
}

} // namespace tevrin::rtnl
