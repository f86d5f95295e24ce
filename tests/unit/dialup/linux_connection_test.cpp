/*
 * Tests how PPP and mobile broadband links are found in, and read from, a class/net folder that a
 * NetFixture builds. The connection tests change that folder, call refreshConnections or
 * readStatus, and compare the handle, state code and text that this leaves in the connection. The
 * table tests drive NetLinkTable directly: a scan lists the links, and later reads by ifindex give
 * ENODEV for a handle that is not among them. Every test builds its own fixture, but the steps
 * inside a test often build on one another.
 */
#include "block_guard.h"
#include "core/dialup/state_texts.h"
#include "net_fixture.h"
#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"
#include "platform/linux/dialup/net_link_table.h"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tevrin {
namespace {

using test::link;
using test::NetFixture;

// Empties the pppd search folders of the fixture's configuration, so that it names no place to
// look for a pppd.
LinuxDialUpConfig configFor(const NetFixture& net)
{
    LinuxDialUpConfig config = net.config();
    config.pppdSearchDirs = {};
    return config;
}

// A link qualifies by its type (PPP or 519) or by DEVTYPE=wwan, never by its name, and the lowest
// ifindex among those wins. With ppp0 at 8 and a wwan device of type 65534 at 7 both qualify, so
// the handle is 7.
TEST(LinuxConnectionList, FirstPppLinkInIfindexOrder)
{
    const struct {
        const char* name;
        std::vector<NetFixture::Link> links;
        // The ifindex expected as the handle; 0 stands for no connection, which is unambiguous
        // because the kernel numbers interfaces from 1.
        std::uint32_t first;
    } cases[] = {
        {"no interfaces", {}, 0},
        {"only non-PPP interfaces", {link("lo", 1, 772), link("eth0", 2, 1)}, 0},
        {"one PPP link", {link("lo", 1, 772), link("ppp0", 7)}, 7},
        {"the lowest ifindex wins, whatever the names",
         {link("ppp0", 12), link("dsl-provider", 9), link("wwan", 30)},
         9},
        {"a renamed link counts like ppp*", {link("eth0", 2, 1), link("modem", 3)}, 3},
        {"a non-PPP interface with a lower ifindex is passed over",
         {link("tun0", 4, 65534), link("ppp1", 5)},
         5},
        {"a raw-IP modem link (519)", {link("eth0", 2, 1), link("wwan0", 3, 519)}, 3},
        {"a wwan device of type 65534", {link("eth0", 2, 1), link("wwan0", 4, 65534, "wwan")}, 4},
        {"a wwan device counts whatever its type", {link("mbim0", 6, 1, "wwan")}, 6},
        {"65534 without DEVTYPE=wwan is no link", {link("tun0", 4, 65534)}, 0},
        {"another DEVTYPE is no link",
         {link("wlan0", 3, 1, "wlan"), link("br0", 4, 1, "bridge")},
         0},
        {"mobile broadband and PPP in ifindex order",
         {link("ppp0", 8), link("wwan0", 7, 65534, "wwan")},
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture and connection for each row, so that no handle can be left over from the
        // row before.
        NetFixture net;
        for (const auto& l : c.links) {
            net.add(l);
        }
        LinuxDialUpConnection conn(configFor(net));
        conn.refreshConnections();
        EXPECT_EQ(conn.currentHandle(), c.first);
    }
}

// One connection object lives through all the changes, so each refresh has to decide the handle
// afresh. The handles run 0, 0, 6, 4, 4, 6.
TEST(LinuxConnectionList, FollowsLinksComingGoingAndChanging)
{
    NetFixture net;
    net.add(link("eth0", 2, 1));
    // The kernel's bonding driver puts a plain file of this name among the interface folders; the
    // listing must pass over it.
    net.addPlainFile(QStringLiteral("bonding_masters"));
    LinuxDialUpConnection conn(configFor(net));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);

    // A TUN device made a PPP link while it is down.
    net.add(link("tun0", 6, 65534));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
    // 512 is the kernel's type for PPP. Name and ifindex stay as they were, so a type remembered
    // from the earlier refresh would leave the handle at 0.
    net.setType(QStringLiteral("tun0"), 512);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 6u);

    net.add(link("ppp0", 4));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 4u);

    // The handle is the ifindex, which a rename does not touch.
    net.rename(QStringLiteral("ppp0"), QStringLiteral("isp"));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 4u);

    // tun0 is still there as a PPP link, so the choice falls back to 6 and not to 0.
    net.remove(QStringLiteral("isp"));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 6u);
}

TEST(LinuxConnectionList, AnUnreadableFolderGivesNoConnection)
{
    NetFixture net;
    net.add(link("ppp0", 3));
    LinuxDialUpConnection conn(configFor(net));
    conn.refreshConnections();
    // Without a link found first, the zeros below would prove nothing.
    ASSERT_EQ(conn.currentHandle(), 3u);

    net.remove(QString()); // the whole class/net folder
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);

    // A file where the folder should be.
    NetFixture::writeFile(net.classNet(), QStringLiteral("x"));
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
}

// Opening a FIFO for reading normally blocks until a writer comes, and none comes here. The
// attribute has to count as unreadable instead, and the effect depends on which one it is: without
// ifindex or type there is no link, without flags the link is listed but its state is 601, and
// without a carrier it is 8193.
TEST(LinuxConnectionStatus, AFifoPlantedForAnAttributeIsNeverWaitedOn)
{
    const struct {
        const char* attr;
        std::uint32_t handle; // the list's first link
        std::uint16_t code;
        std::int64_t tx; // counted after 100 bytes went out
    } cases[] = {
        {"ifindex", 0, 601, 0},
        {"type", 0, 601, 0},
        {"flags", 5, 601, 100},
        {"carrier", 5, 8193, 100},
        {"statistics/tx_bytes", 5, 8192, 0},
        {"uevent", 5, 8192, 100}, // a PPP link needs no DEVTYPE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        NetFixture net;
        net.add(link("ppp0", 5));
        net.plantFifo(QStringLiteral("ppp0"), c.attr);
        // Stands before the connection and the statistics are made, so it is in place for their
        // first read and outlives both.
        const test::BlockGuard guard;
        LinuxDialUpConnection conn(configFor(net));
        LinuxDialUpStatistics stats(configFor(net));
        ASSERT_TRUE(stats.startStatistics(true, true));
        stats.setSlotConnection(1, 5);
        // This reading is the base; the 100 bytes set further down count as traffic only because
        // it was taken before them.
        stats.refreshStatistics();
        conn.refreshConnections();
        EXPECT_EQ(conn.currentHandle(), c.handle);
        // Asked for 5 even in the rows where the list found no link, which must then give 601.
        conn.readStatus(5);
        EXPECT_EQ(conn.stateCode(), c.code);
        if (c.code == 601) {
            EXPECT_NE(conn.stateText(), std::string());
        }
        // In that row tx_bytes is the FIFO itself, so the counters are left alone. The string_view
        // makes this a comparison of the text and not of two pointers.
        if (std::string_view(c.attr) != "statistics/tx_bytes") {
            net.setCounters(QStringLiteral("ppp0"), 100, 0);
        }
        stats.refreshStatistics();
        EXPECT_EQ(stats.xmitCount(0), c.tx);
    }
}

// eth0 exists and can be read, yet a status read must refuse it as if it were gone. The list is
// never refreshed here, so readStatus has to find the link by itself.
TEST(LinuxConnectionStatus, AnInterfaceThatIsNotPppIs601)
{
    NetFixture net;
    net.add(link("ppp0", 5));
    net.add(link("eth0", 2, 1));
    LinuxDialUpConnection conn(configFor(net));
    conn.readStatus(5);
    ASSERT_EQ(conn.stateCode(), 8192);
    conn.readStatus(2);
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_EQ(conn.stateText(), "The connection is gone");
}

// The steps share one fixture and one connection, so their order matters: each starts from the
// state the one before left. The link that comes back with ifindex 5 shows that 601 is not final.
TEST(LinuxConnectionStatus, FollowsTheLinkThroughChanges)
{
    NetFixture net;
    net.add(link("ppp0", 5));
    LinuxDialUpConnection conn(configFor(net));
    const QString name = QStringLiteral("ppp0");
    const struct {
        const char* step;
        // A plain function pointer, so the lambdas capture nothing. The name passed in is always
        // ppp0, which is why the steps after the rename spell out the new name. The flags 0x1091
        // and 0x1090 differ only in the lowest bit, the kernel's mark for an interface that is up.
        void (*change)(NetFixture&, const QString&);
        std::uint16_t code;
    } steps[] = {
        {"connected", [](NetFixture&, const QString&) {}, 8192},
        {"carrier lost", [](NetFixture& n, const QString& i) { n.setCarrier(i, 0); }, 8193},
        {"carrier back", [](NetFixture& n, const QString& i) { n.setCarrier(i, 1); }, 8192},
        {"taken down", [](NetFixture& n, const QString& i) { n.setFlags(i, 0x1090); }, 8193},
        {"up again", [](NetFixture& n, const QString& i) { n.setFlags(i, 0x1091); }, 8192},
        {"renamed", [](NetFixture& n, const QString& i) { n.rename(i, QStringLiteral("isp")); },
         8192},
        {"gone", [](NetFixture& n, const QString&) { n.remove(QStringLiteral("isp")); }, 601},
        {"back", [](NetFixture& n, const QString&) { n.add(link("ppp0", 5)); }, 8192},
        {"read again", [](NetFixture&, const QString&) {}, 8192},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change(net, name);
        conn.readStatus(5);
        EXPECT_EQ(conn.stateCode(), s.code);
        // The text goes with the state, however the state was reached.
        std::string text;
        // Filled from the code alone, so a text left over from the previous step would differ.
        assignStateText(text, s.code);
        EXPECT_EQ(conn.stateText(), text);
    }
}

// 601 covers two cases that only the text tells apart: the folder can be read but lacks the link,
// or the folder itself cannot be read.
TEST(LinuxConnectionStatus, AnUnreadableFolderIs601WithItsOwnText)
{
    NetFixture net;
    net.add(link("ppp0", 5));
    LinuxDialUpConnection conn(configFor(net));
    net.remove(QString());
    conn.readStatus(5);
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_EQ(conn.stateText(), "The connection's state cannot be read");
}

// With no descriptor kept open the table must give the same answers.
TEST(NetLinkTable, SameAnswersWithoutKeptFiles)
{
    // 0 keeps no file open, 1 has room for just one of the several attributes read below, and 64
    // is more than this test can fill.
    for (const std::size_t maxOpen : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
        SCOPED_TRACE(maxOpen);
        NetFixture net;
        net.add(link("eth0", 2, 1));
        NetFixture::Link l = link("ppp0", 5);
        l.tx = 100;
        l.rx = 200;
        net.add(l);
        NetLinkTable table(net.classNet().toStdString(), maxOpen);
        ASSERT_TRUE(table.scan());
        EXPECT_EQ(table.firstLink(), 5u);
        EXPECT_LE(table.openFiles(), maxOpen);

        // A failed read gives UINT64_MAX, which no expected value is.
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::TxBytes).valueOr(UINT64_MAX), 100u);
        // A file kept open must be read from its start again; reading on from the last position
        // would not find the new count.
        net.setCounters(QStringLiteral("ppp0"), 150, 260);
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::TxBytes).valueOr(UINT64_MAX), 150u);
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::RxBytes).valueOr(UINT64_MAX), 260u);
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::Flags).valueOr(UINT64_MAX), 0x1091u);
        // eth0 is in the folder but is no link, so its handle is as unknown as a missing one.
        EXPECT_EQ(table.readLinkAttr(2, NetLinkTable::Attr::TxBytes).error(), ENODEV);
        // Both counters at once, the first time and again from the files kept
        // open; a text that is not a count is refused either way.
        for (const auto& [tx, rx] : {std::pair{std::uint64_t{150}, std::uint64_t{260}},
                                     std::pair{std::uint64_t{372344496582}, std::uint64_t{7}}}) {
            // The second sent count is above 2^32 and needs 64 bits all the way. The received one
            // shrinks from three digits to one, so digits left from the earlier read would show.
            net.setCounters(QStringLiteral("ppp0"), tx, rx);
            std::uint64_t sent = 0;
            std::uint64_t received = 0;
            EXPECT_EQ(table.readByteCounters(5, sent, received), 0);
            EXPECT_EQ(sent, tx);
            EXPECT_EQ(received, rx);
        }
        // A parser that stops at the first character that is no digit would take this for 12.
        net.write(QStringLiteral("ppp0"), "statistics/rx_bytes", QStringLiteral("12 34"));
        // 1 is in neither file, so a sent count stored before the received one failed would be
        // noticed.
        std::uint64_t sent = 1;
        std::uint64_t received = 1;
        EXPECT_EQ(table.readByteCounters(5, sent, received), EINVAL);
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::RxBytes).error(), EINVAL);
        EXPECT_EQ(std::pair(sent, received), std::pair(std::uint64_t{1}, std::uint64_t{1}))
            << "a failed read changed the counts";
        net.setCounters(QStringLiteral("ppp0"), 150, 260);

        char name[NetLinkTable::NameSize];
        ASSERT_TRUE(table.linkName(5, name));
        EXPECT_STREQ(name, "ppp0");
        EXPECT_FALSE(table.linkName(2, name));

        net.remove(QStringLiteral("ppp0"));
        ASSERT_TRUE(table.scan());
        EXPECT_EQ(table.firstLink(), 0u);
        EXPECT_EQ(table.readLinkAttr(5, NetLinkTable::Attr::TxBytes).error(), ENODEV);
        EXPECT_LE(table.openFiles(), maxOpen);
    }
}

// A status read and a counter read each look the link up once; they must
// answer as the attribute reads they stand for.
TEST(NetLinkTable, StateAndCountersInOneLookUp)
{
    // An empty carrier is one that cannot be read, as the kernel refuses the attribute while an
    // interface is down.
    struct Row {
        const char* name;
        unsigned flags;
        std::optional<int> carrier;
    };
    for (const Row& row :
         {Row{"up with a carrier", 0x1091, 1}, Row{"up, no carrier", 0x1091, 0},
          Row{"carrier unreadable", 0x1091, std::nullopt}, Row{"down", 0x1090, std::nullopt}}) {
        SCOPED_TRACE(row.name);
        NetFixture net;
        NetFixture::Link l = link("ppp0", 5);
        l.flags = row.flags;
        l.carrier = row.carrier;
        l.tx = 111;
        l.rx = 222;
        net.add(l);
        NetLinkTable table(net.classNet().toStdString());
        ASSERT_TRUE(table.scan());
        const SysResult<NetLinkTable::LinkState> state = table.readLinkState(5);
        // An unreadable carrier does not fail the whole read; the result holds, with only its
        // carrier empty.
        ASSERT_TRUE(state);
        EXPECT_EQ(state.value().flags, row.flags);
        EXPECT_EQ(state.value().carrier,
                  row.carrier ? std::optional<std::uint64_t>(*row.carrier) : std::nullopt);
        std::uint64_t tx = 0;
        std::uint64_t rx = 0;
        EXPECT_EQ(table.readByteCounters(5, tx, rx), 0);
        EXPECT_EQ(tx, 111u);
        EXPECT_EQ(rx, 222u);

        // A handle the table does not list, and a link that went.
        EXPECT_EQ(table.readLinkState(2).error(), ENODEV);
        EXPECT_EQ(table.readByteCounters(2, tx, rx), ENODEV);
        net.remove(QStringLiteral("ppp0"));
        ASSERT_TRUE(table.scan());
        EXPECT_EQ(table.readLinkState(5).error(), ENODEV);
        EXPECT_EQ(table.readByteCounters(5, tx, rx), ENODEV);
    }
}

// Files kept open for a link that went would hold descriptors for nothing, so a scan has to close
// them, and a scan that fails has to close them all.
TEST(NetLinkTable, ClosesTheFilesOfLinksThatWent)
{
    NetFixture net;
    net.add(link("ppp0", 5));
    net.add(link("ppp1", 6));
    NetLinkTable table(net.classNet().toStdString());
    ASSERT_TRUE(table.scan());
    // The scan has left both type files open; these two reads add the flags files, which makes 2 x
    // 2 = 4.
    ASSERT_TRUE(table.readLinkAttr(5, NetLinkTable::Attr::Flags));
    ASSERT_TRUE(table.readLinkAttr(6, NetLinkTable::Attr::Flags));
    EXPECT_EQ(table.openFiles(), 4u); // type and flags of each
    net.remove(QStringLiteral("ppp0"));
    ASSERT_TRUE(table.scan());
    EXPECT_EQ(table.openFiles(), 2u);
    net.remove(QString());
    const SysResult<void> gone = table.scan();
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.error(), ENOENT);
    EXPECT_EQ(table.openFiles(), 0u);
}

} // namespace
} // namespace tevrin
