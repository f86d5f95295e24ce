/*
 * Tests the reading of rtnetlink link messages from bytes put together in memory, and the errno
 * values of the socket that would deliver them. Datagram builds the bytes, MessageReader steps
 * through the messages in them, and parseLink turns one message into a LinkInfo or refuses it. For
 * each message the calls on Datagram must run begin, attributes, end, since end fills in the
 * length that begin left at zero. Damaged lengths are a main concern: neither the walk over
 * messages nor the one over attributes may go past the bytes it was given.
 */
#include "platform/linux/dialup/rtnl_link.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tevrin::rtnl {
namespace {

// Builds link messages as the kernel lays them out: 4-byte aligned
// attributes after an ifinfomsg, several messages to a datagram.
class Datagram {
public:
    void begin(std::uint16_t type, int ifindex, std::uint16_t linkType, unsigned flags)
    {
        // Kept as an offset and not as a pointer, because the vector may move its bytes as it
        // grows.
        start_ = bytes_.size();
        nlmsghdr h{};
        h.nlmsg_type = type;
        // An arbitrary number that the parsing test expects to get back.
        h.nlmsg_seq = 7;
        put(&h, sizeof h);
        ifinfomsg ifi{};
        ifi.ifi_index = ifindex;
        ifi.ifi_type = linkType;
        ifi.ifi_flags = flags;
        put(&ifi, sizeof ifi);
    }
    void attr(std::uint16_t type, const void* data, std::size_t size)
    {
        // The length covers the 4-byte header and the data but not the padding: "ppp0" with its
        // NUL is 5 bytes, so the field says 9 while the attribute takes up 12.
        rawAttr(type, static_cast<std::uint16_t>(sizeof(rtattr) + size), data, size);
    }
    // An attribute whose length field says what it is told, not what follows.
    void rawAttr(std::uint16_t type, std::uint16_t rtaLen, const void* data, std::size_t size)
    {
        rtattr a{};
        a.rta_type = type;
        a.rta_len = rtaLen;
        put(&a, sizeof a);
        put(data, size);
        pad();
    }
    // The closing NUL is part of the attribute; a name sent without it is refused.
    void name(const char* n) { attr(IFLA_IFNAME, n, std::strlen(n) + 1); }
    void end()
    {
        const auto len = static_cast<std::uint32_t>(bytes_.size() - start_);
        // The length is the first field of nlmsghdr, so it is written right at the message's
        // start. It includes the padding, which puts the next message directly behind it.
        std::memcpy(bytes_.data() + start_, &len, sizeof len);
    }
    std::vector<unsigned char>& bytes() { return bytes_; }

private:
    void put(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void pad()
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    std::vector<unsigned char> bytes_;
    std::size_t start_ = 0;
};

// These stand outside the test so that the table's lambdas can take their addresses without
// capturing; a lambda that captures would not convert to the plain function pointer in the table.
constexpr unsigned char carrierOn = 1;
constexpr unsigned char carrierOff = 0;
constexpr std::uint32_t mtu = 1500;

// IFNAMSIZ is 16 and includes the NUL, so a name of 15 characters is the longest that passes and
// one of 16 is refused. A missing carrier is no error and reads as -1, whereas a missing name
// refuses the message.
TEST(RtnlLink, ParsesWhatALinkMessageSays)
{
    const struct {
        const char* name;
        void (*body)(Datagram&);
        bool ok;
        const char* ifname;
        int carrier;
    } cases[] = {
        {"name and carrier",
         [](Datagram& d) {
             d.name("ppp0");
             d.attr(IFLA_CARRIER, &carrierOn, 1);
         },
         true, "ppp0", 1},
        {"other attributes around them",
         [](Datagram& d) {
             d.attr(IFLA_MTU, &mtu, sizeof mtu);
             d.attr(IFLA_CARRIER, &carrierOff, 1);
             d.name("wwan0");
             d.attr(IFLA_MTU, &mtu, sizeof mtu);
         },
         true, "wwan0", 0},
        {"no carrier attribute", [](Datagram& d) { d.name("dsl-provider"); }, true, "dsl-provider",
         -1},
        {"the longest name", [](Datagram& d) { d.name("fifteen-chars-x"); }, true,
         "fifteen-chars-x", -1},
        {"no name", [](Datagram& d) { d.attr(IFLA_CARRIER, &carrierOn, 1); }, false, "", -1},
        {"a name of IFNAMSIZ bytes and more", [](Datagram& d) { d.name("sixteen-chars-xx"); },
         false, "", -1},
        {"a name without its NUL", [](Datagram& d) { d.attr(IFLA_IFNAME, "ppp0", 4); }, false, "",
         -1},
        {"an empty name", [](Datagram& d) { d.attr(IFLA_IFNAME, "", 1); }, false, "", -1},
        {"an attribute claiming more than the message holds",
         [](Datagram& d) {
             d.name("ppp0");
             // The field claims 400 bytes where only a few are left. The good name ahead of it
             // doesn't save the message: one broken attribute refuses the whole.
             d.rawAttr(IFLA_MTU, 400, &mtu, sizeof mtu);
         },
         false, "", -1},
        {"an attribute length below its header",
         [](Datagram& d) {
             d.name("ppp0");
             // A length of 2 is less than the attribute's own 4-byte header, so there is no valid
             // step to the next one.
             d.rawAttr(IFLA_MTU, 2, &mtu, sizeof mtu);
         },
         false, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Datagram d;
        d.begin(RTM_NEWLINK, 9, 512, IFF_UP | IFF_POINTOPOINT);
        c.body(d);
        d.end();
        MessageReader reader(d.bytes().data(), d.bytes().size());
        Message msg;
        // The message's own header is sound in all these cases, so the reader must hand it over;
        // refusing the contents is left to parseLink.
        ASSERT_TRUE(reader.next(msg));
        EXPECT_EQ(msg.type, RTM_NEWLINK);
        EXPECT_EQ(msg.seq, 7u);
        const std::optional<LinkInfo> info = parseLink(msg);
        ASSERT_EQ(info.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(info->ifindex, 9u);
            EXPECT_EQ(info->type, 512);
            EXPECT_EQ(info->flags, unsigned{IFF_UP | IFF_POINTOPOINT});
            EXPECT_STREQ(info->name, c.ifname);
            EXPECT_EQ(info->carrier, c.carrier);
        }
        EXPECT_FALSE(reader.next(msg));
    }
}

TEST(RtnlLink, ReadsEachMessageOfADatagramAndNothingPastIt)
{
    Datagram d;
    for (int i = 1; i <= 3; ++i) {
        d.begin(i == 2 ? RTM_DELLINK : RTM_NEWLINK, i, 512, 0);
        d.name(("ppp" + std::to_string(i)).c_str());
        d.end();
    }
    // Each message takes 44 bytes: 16 of header, 16 of ifinfomsg and 12 for the padded name. The
    // whole is 132, so cutting 5 leaves 39 bytes for a third message that claims 44, and it must
    // not be returned. A size of 10 doesn't even hold the first header.
    const std::size_t whole = d.bytes().size();
    const struct {
        const char* name;
        std::size_t size; // of the datagram handed over
        int messages;
    } cases[] = {
        {"whole", whole, 3},
        {"cut inside the last message", whole - 5, 2},
        {"cut inside the first header", 10, 0},
        {"empty", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageReader reader(d.bytes().data(), c.size);
        Message msg;
        int n = 0;
        while (reader.next(msg)) {
            ++n;
            const std::optional<LinkInfo> info = parseLink(msg);
            ASSERT_TRUE(info.has_value());
            // The index was set to the message's place in the datagram, so this also proves that
            // none is skipped or read twice.
            EXPECT_EQ(info->ifindex, static_cast<std::uint32_t>(n));
            EXPECT_EQ(msg.type, n == 2 ? RTM_DELLINK : RTM_NEWLINK);
        }
        EXPECT_EQ(n, c.messages);
    }

    // A header whose length is below its own size ends the walk.
    std::vector<unsigned char> bad = d.bytes();
    const std::uint32_t tiny = 4;
    // This overwrites the first message's length. The two sound messages behind it are not
    // reached, since without a usable length there is no telling where they start.
    std::memcpy(bad.data(), &tiny, sizeof tiny);
    MessageReader reader(bad.data(), bad.size());
    Message msg;
    EXPECT_FALSE(reader.next(msg));
}

TEST(RtnlLink, AnErrorMessageCarriesItsErrno)
{
    struct {
        nlmsghdr h;
        nlmsgerr e;
    } m{};
    m.h.nlmsg_len = sizeof m;
    m.h.nlmsg_type = NLMSG_ERROR;
    // The kernel sends the errno negated; the reader gives it back as a positive number.
    m.e.error = -ENOBUFS;
    MessageReader reader(&m, sizeof m);
    Message msg;
    ASSERT_TRUE(reader.next(msg));
    EXPECT_EQ(msg.type, NLMSG_ERROR);
    EXPECT_EQ(msg.error, ENOBUFS);
}

// The socket's calls fail with their own errno.
TEST(RtnlLink, SocketFailuresCarryTheirErrno)
{
    // Never opened, so the request fails on the missing descriptor itself.
    LinkSocket closed;
    const SysResult<void> dump = closed.requestDump(1);
    EXPECT_FALSE(dump);
    EXPECT_EQ(dump.error(), EBADF);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0; // no descriptor can be opened now
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    LinkSocket socket;
    const SysResult<void> opened = socket.open(true);
    // The limit is put back ahead of the checks, so that a failing one can't leave later tests
    // without descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error(), EMFILE);
    EXPECT_FALSE(socket.isOpen());

    // The failed open must leave the object usable: the same socket opens and sends a request once
    // descriptors can be had again.
    ASSERT_TRUE(socket.open(false));
    EXPECT_TRUE(socket.requestDump(2));
}

} // namespace
} // namespace tevrin::rtnl
