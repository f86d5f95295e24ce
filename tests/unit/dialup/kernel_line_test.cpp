// The Linux dial-up layer on a real kernel: a line made by fakemodem (two TUN
// devices of link type 512 in two network namespaces). kernel_driver.py makes
// the line and runs this program inside namespace A, with that namespace's
// /sys; run alone, the tests skip.

#include "block_guard.h"
#include "core/dialup/link_kind.h"
#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"
#include "platform/linux/dialup/net_link_table.h"
#include "platform/linux/dialup/pidfd.h"

#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/if_tun.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tevrin {
namespace {

// What the driver tells about the line: our interface and address, the other end's namespace and
// address, and the pid file, its folder and the pid of the process that owns the line.
struct LineEnv {
    std::string nsB, ifA, addrA, addrB, pidFile, pidFileDir, pid;
};

// All or nothing: one variable that is unset or empty gives nullopt, and SetUp() then skips the
// test.
std::optional<LineEnv> lineEnv()
{
    // The order must match the fields of LineEnv, which is filled by position from v[0] to v[6]. A
    // new variable has to go in at the same place in both.
    const char* names[] = {"LINE_NS_B",    "LINE_IF_A",        "LINE_ADDR_A", "LINE_ADDR_B",
                           "LINE_PIDFILE", "LINE_PIDFILE_DIR", "LINE_PID"};
    std::vector<std::string> v;
    for (const char* n : names) {
        const char* value = std::getenv(n);
        if (value == nullptr || *value == '\0') {
            return std::nullopt;
        }
        v.emplace_back(value);
    }
    return LineEnv{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

// Both ends can use one port because each socket is bound to its own address in its own namespace.
constexpr std::uint16_t Port = 40123;
// Header sizes without IP options, so a payload of 200 bytes counts as 228 on the line.
constexpr std::int64_t Ipv4Header = 20;
constexpr std::int64_t UdpHeader = 8;

// Checks with EXPECT because GoogleTest's ASSERT macros return without a value and cannot be used
// in a function that returns one.
sockaddr_in address(const std::string& ip, std::uint16_t port)
{
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &sin.sin_addr), 1) << ip;
    return sin;
}

// A UDP socket bound to ip:port, made in the named namespace (or the current
// one when ns is empty). A socket keeps the namespace it was made in.
int udpSocket(const std::string& ns, const std::string& ip, std::uint16_t port)
{
    // Stays -1 when no namespace is named, which also skips the way back below.
    int home = -1;
    if (!ns.empty()) {
        // Opened before the switch: afterwards this path would lead to the other namespace, and
        // there would be no way home.
        home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(target, 0) << ns;
        EXPECT_EQ(setns(target, CLONE_NEWNET), 0);
        close(target);
    }
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(sock, 0);
    const sockaddr_in sin = address(ip, port);
    EXPECT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&sin), sizeof sin), 0);
    // The thread must be back before the caller goes on, or its next sockets and interface lookups
    // would land in the other namespace. The socket made above is not affected.
    if (home >= 0) {
        EXPECT_EQ(setns(home, CLONE_NEWNET), 0);
        close(home);
    }
    return sock;
}

// Sends `count` datagrams of `size` bytes from one socket to the other's
// address and waits until all of them have arrived.
void sendAcross(int from, int to, const std::string& toIp, int count, std::size_t size)
{
    const std::vector<char> payload(size, 'x');
    const sockaddr_in dest = address(toIp, Port);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(sendto(from, payload.data(), size, 0, reinterpret_cast<const sockaddr*>(&dest),
                         sizeof dest),
                  static_cast<ssize_t>(size));
    }
    // One byte more than expected, so that a longer datagram shows as size + 1 instead of being
    // cut to a length that matches.
    std::vector<char> buf(size + 1);
    for (int i = 0; i < count; ++i) {
        // Callers compare byte counters right after this, so the datagrams must have crossed
        // first. The limit of ten seconds is for each datagram, and turns a dead line into a
        // failure instead of a hang.
        pollfd p{to, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10'000), 1) << "datagram " << i << " did not arrive";
        ASSERT_EQ(recv(to, buf.data(), buf.size(), 0), static_cast<ssize_t>(size));
    }
}

// A process that calls itself "pppd" and owns no line, in the named
// namespace (or ours when ns is empty): a decoy, or another line's pppd.
class StrangerPppd {
public:
    // Returns once the child has reported through the pipe that it is in its namespace and bears
    // its name, so a test cannot look at it half made.
    explicit StrangerPppd(const std::string& ns)
    {
        int ready[2];
        EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            if (!ns.empty()) {
                const int target = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
                if (target < 0 || setns(target, CLONE_NEWNET) != 0) {
                    // Leaves without running the exit handlers copied from the test program. The
                    // pipe's write end closes with the child, so the parent's read gets 0 bytes
                    // and reports the failure.
                    _exit(1);
                }
            }
            // Sets the name the kernel shows for the process, which makes it look like a pppd
            // without running one.
            prctl(PR_SET_NAME, "pppd", 0, 0, 0);
            if (write(ready[1], "r", 1) != 1) {
                _exit(1);
            }
            // pause() returns after a handled signal, hence the loop: the child stays until it is
            // killed.
            for (;;) {
                pause();
            }
        }
        // The parent's copy of the write end has to go before the read; while it is open, a child
        // that died early would leave the read waiting for ever.
        close(ready[1]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1) << "the stranger did not start";
        close(ready[0]);
        SysResult<UniqueFd> pinned = pidfdOpen(pid_);
        // release() takes the descriptor out of its UniqueFd, so closing it falls to the
        // destructor.
        pidfd_ = pinned ? pinned.value().release() : -1;
    }
    ~StrangerPppd()
    {
        pidfdSendSignal(pidfd_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(pidfd_);
    }
    // A copy would signal, reap and close the same child a second time.
    StrangerPppd(const StrangerPppd&) = delete;
    StrangerPppd& operator=(const StrangerPppd&) = delete;

    pid_t pid() const { return pid_; }
    // With WNOHANG, si_pid stays 0 while the child has not ended. WNOWAIT leaves an ended child
    // unreaped, so this can be asked again and the destructor's waitpid still finds it.
    bool running() const
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// The file is closed when f goes out of scope, so the text is on disk before the caller lets
// anything read it.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

// Each test gets a fresh object, so one that changes config_ does not affect the next. The line
// itself is shared between them.
class KernelLine : public testing::Test {
protected:
    void SetUp() override
    {
        const auto env = lineEnv();
        if (!env) {
            // A skip in SetUp() keeps the test body from running, so the bodies may rely on line_
            // being filled.
            GTEST_SKIP() << "needs a fakemodem line: run through kernel_driver.py (ctest "
                            "unit_dialup_kernel, as root)";
        }
        line_ = *env;
        config_.pidFileDirs = {QFile::decodeName(line_.pidFileDir.c_str())};
    }

    LineEnv line_;
    LinuxDialUpConfig config_; // the real /sys/class/net of namespace A
};

TEST_F(KernelLine, SeesTheLineConnected)
{
    LinuxDialUpConnection conn(config_);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), if_nametoindex(line_.ifA.c_str()));
    // if_nametoindex gives 0 for an unknown name, and 0 is also the handle when there is no line,
    // so the comparison above could pass on 0 == 0.
    ASSERT_NE(conn.currentHandle(), 0u);
    conn.readStatus(conn.currentHandle());
    EXPECT_EQ(conn.stateCode(), StateConnected);
    EXPECT_EQ(conn.stateText(), std::string("Connected/Online"));
}

TEST_F(KernelLine, CountsTheBytesThatCrossed)
{
    LinuxDialUpConnection conn(config_);
    LinuxDialUpStatistics stats(config_);
    ASSERT_TRUE(stats.startStatistics(true, true)) << stats.errInfo();
    conn.refreshConnections();
    ASSERT_NE(conn.currentHandle(), 0u);
    stats.setSlotConnection(1, conn.currentHandle());
    stats.refreshStatistics();
    // The line may have carried bytes before this test, so the checks up to the reset compare
    // differences from these readings.
    const std::int64_t tx0 = stats.xmitCount(0);
    const std::int64_t rx0 = stats.recvCount(0);

    const int sideA = udpSocket({}, line_.addrA, Port);
    const int sideB = udpSocket(line_.nsB, line_.addrB, Port);

    // Out through the line: 7 datagrams of 200 bytes and 3 of 1000, each with
    // its IPv4 and UDP headers (a TUN device adds no link header).
    sendAcross(sideA, sideB, line_.addrB, 7, 200);
    sendAcross(sideA, sideB, line_.addrB, 3, 1000);
    stats.refreshStatistics();
    // 7 * 228 + 3 * 1028 = 4680 bytes.
    const std::int64_t sent =
        7 * (Ipv4Header + UdpHeader + 200) + 3 * (Ipv4Header + UdpHeader + 1000);
    EXPECT_EQ(stats.xmitCount(0) - tx0, sent);
    // UDP sends no acknowledgement, so traffic going out must not move the receive count.
    EXPECT_EQ(stats.recvCount(0) - rx0, 0);

    // And back in.
    sendAcross(sideB, sideA, line_.addrA, 5, 333);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0) - tx0, sent);
    // 5 * 361 = 1805 bytes, while the sent count above must not have moved.
    EXPECT_EQ(stats.recvCount(0) - rx0, 5 * (Ipv4Header + UdpHeader + 333));

    // A reset takes the readings as the new zero.
    stats.resetStatistics();
    // Zero at once, before the next refresh. The refresh after it then shows just the new
    // datagram, 20 + 8 + 10 = 38 bytes.
    EXPECT_EQ(stats.xmitCount(0), 0);
    sendAcross(sideA, sideB, line_.addrB, 1, 10);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), Ipv4Header + UdpHeader + 10);
    EXPECT_EQ(stats.recvCount(0), 0);

    close(sideA);
    close(sideB);
}

// A TUN device of our own in the namespace, up, with the link type asked for
// (a TUN is 65534, ARPHRD_NONE, until re-typed); it goes when closed.
class OwnTun {
public:
    // A negative linkType leaves the device with the type a TUN starts with.
    OwnTun(const char* name, int linkType)
    {
        fd_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        ifreq ifr{};
        // IFF_NO_PI leaves out the extra header in front of each packet.
        ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
        EXPECT_EQ(ioctl(fd_, TUNSETIFF, &ifr), 0) << name;
        // The kernel refuses to change the link type of a device that is up, so this has to come
        // before setUp(true).
        if (linkType >= 0) {
            EXPECT_EQ(ioctl(fd_, TUNSETLINK, static_cast<unsigned long>(linkType)), 0);
        }
        // setUp() finds the device by name_, so the name is stored before the first call. Stopping
        // at IFNAMSIZ - 1 keeps the final zero of the cleared array.
        std::strncpy(name_, name, IFNAMSIZ - 1);
        setUp(true);
        // The index stays the same through a rename, so it is read once.
        ifindex_ = if_nametoindex(name);
    }
    ~OwnTun() { close(fd_); }
    std::uint32_t ifindex() const { return ifindex_; }

    void setUp(bool up)
    {
        ifreq ifr{};
        std::memcpy(ifr.ifr_name, name_, IFNAMSIZ);
        // The socket is just a handle for the interface calls. It belongs to the thread's current
        // namespace, so the device is found only while the thread is in the namespace the device
        // was made in.
        const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(ioctl(sock, SIOCGIFFLAGS, &ifr), 0);
        // The call sets the flags as a whole, so they are read first and only IFF_UP is changed.
        ifr.ifr_flags = static_cast<short>(up ? ifr.ifr_flags | IFF_UP : ifr.ifr_flags & ~IFF_UP);
        EXPECT_EQ(ioctl(sock, SIOCSIFFLAGS, &ifr), 0);
        close(sock);
    }
    // Only while it is down.
    void rename(const char* to)
    {
        ifreq ifr{};
        std::memcpy(ifr.ifr_name, name_, IFNAMSIZ);
        std::strncpy(ifr.ifr_newname, to, IFNAMSIZ - 1);
        const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(ioctl(sock, SIOCSIFNAME, &ifr), 0) << to;
        close(sock);
        // Without this the next setUp() would look for the old name.
        std::strncpy(name_, to, IFNAMSIZ - 1);
    }

private:
    int fd_ = -1;
    char name_[IFNAMSIZ] = {};
    std::uint32_t ifindex_ = 0;
};

// While it lives, the thread is in the named network namespace; what it makes
// there (a TUN device, a socket) stays there.
class InNamespace {
public:
    explicit InNamespace(const std::string& ns)
        : home_(open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        const int target = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(target, 0) << ns;
        EXPECT_EQ(setns(target, CLONE_NEWNET), 0);
        close(target);
    }
    // Objects made inside must be destroyed first if their clean-up needs this namespace;
    // declaring them after the guard in the same block does that.
    ~InNamespace()
    {
        EXPECT_EQ(setns(home_, CLONE_NEWNET), 0);
        close(home_);
    }
    // A copy would switch back and close home_ twice.
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;

private:
    int home_;
};

TEST_F(KernelLine, ConnectionAndStatisticsReadOneTable)
{
    const std::shared_ptr<NetLinkTable> links = sharedLinkTable(config_);
    LinuxDialUpConnection conn(config_, nullptr, links);
    LinuxDialUpStatistics stats(config_, links);
    conn.refreshConnections();
    ASSERT_EQ(conn.currentHandle(), if_nametoindex(line_.ifA.c_str()));
    // Taken before the statistics start, so this one listing belongs to the connection; the same
    // count at the end shows that nothing later asked again.
    EXPECT_EQ(links->dumps(), 1u) << "the connection asks the shared table for the list";
    ASSERT_TRUE(stats.startStatistics(true, true)) << stats.errInfo();

    const int sideA = udpSocket({}, line_.addrA, Port);
    const int sideB = udpSocket(line_.nsB, line_.addrB, Port);
    // Each pass does what a status tick does: find the line, read its status, then refresh the
    // counters.
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        conn.refreshConnections();
        stats.setSlotConnection(1, conn.currentHandle());
        conn.readStatus(conn.currentHandle());
        EXPECT_EQ(conn.stateCode(), StateConnected);
        stats.refreshStatistics();
        const std::int64_t tx0 = stats.xmitCount(0);
        sendAcross(sideA, sideB, line_.addrB, tick, 100);
        stats.refreshStatistics();
        // Tick n sends n datagrams of 128 bytes with headers, so the third expects 384. The
        // amounts differ so that a reading left over from the tick before cannot pass.
        EXPECT_EQ(stats.xmitCount(0) - tx0, tick * (Ipv4Header + UdpHeader + 100));
    }
    close(sideA);
    close(sideB);
    // The list was asked for once and followed since, through one socket; the
    // counters' two files were opened in the same table.
    EXPECT_EQ(links->dumps(), 1u);
    EXPECT_TRUE(links->watchesQueue());
    EXPECT_EQ(links->openFiles(), 2u);
}

TEST_F(KernelLine, ARawIpLinkIsTakenAndAPlainTunIsNot)
{
    const OwnTun rawIp("tevrinww0", static_cast<int>(LinkTypeRawIp));
    // Keeps type 65534. The contract test takes that type as mobile broadband when the device type
    // is "wwan", so the number alone must not be enough.
    const OwnTun plain("tevrintun0", -1);
    ASSERT_NE(rawIp.ifindex(), 0u);
    ASSERT_NE(plain.ifindex(), 0u);

    NetLinkTable table("/sys/class/net");
    ASSERT_TRUE(table.scan());
    EXPECT_EQ(table.kindOf(rawIp.ifindex()), LinkKind::MobileBroadband);
    EXPECT_EQ(table.kindOf(plain.ifindex()), LinkKind::NotALink);
    EXPECT_EQ(table.kindOf(if_nametoindex(line_.ifA.c_str())), LinkKind::Ppp);

    // States and counters as for a PPP link.
    LinuxDialUpConnection conn(config_);
    conn.readStatus(rawIp.ifindex());
    EXPECT_EQ(conn.stateCode(), StateConnected);
    conn.readStatus(plain.ifindex());
    // The interface exists and is up, yet it must read as no connection because it is not a kind
    // of link the layer takes.
    EXPECT_EQ(conn.stateCode(), StateNoConnection);
    const SysResult<std::uint64_t> tx =
        table.readLinkAttr(rawIp.ifindex(), NetLinkTable::Attr::TxBytes);
    ASSERT_TRUE(tx) << tx.error();
    EXPECT_EQ(tx.value(), 0u) << "IPv6 may have sent something; nothing else should";
}

// The kernel's link messages against a listing of sysfs, tick by tick: each
// change must read the same on both, at the tick right after it.
TEST_F(KernelLine, LinkMessagesReadAsSysfsDoesAtTheNextTick)
{
    // The two configurations differ only in linkSource, so a difference between the readers comes
    // from where they get the list.
    LinuxDialUpConfig kernel = config_;
    kernel.linkSource = LinuxDialUpConfig::LinkSource::Kernel;
    LinuxDialUpConfig folder = config_;
    folder.linkSource = LinuxDialUpConfig::LinkSource::Folder;
    LinuxDialUpConnection fromKernel(kernel);
    LinuxDialUpConnection fromFolder(folder);
    LinuxDialUpStatistics stats(kernel);
    ASSERT_TRUE(stats.startStatistics(true, true)) << stats.errInfo();
    const std::uint32_t line = if_nametoindex(line_.ifA.c_str());

    // Optional, so that one step can make the device and a later one can remove it with reset().
    std::optional<OwnTun> tun;
    // 0 until the device appears. It keeps the old index after the device is gone, so the last
    // step asks about a stale handle.
    std::uint32_t handle = 0;
    // The steps build on each other through tun and handle, so their order matters and none can be
    // taken out alone.
    const struct {
        const char* step;
        std::function<void()> change;
        std::uint16_t code;
    } steps[] = {
        {"before it exists", [] {}, StateNoConnection},
        {"appears, up",
         [&] {
             tun.emplace("tevrinev0", 512);
             handle = tun->ifindex();
         },
         StateConnected},
        {"taken down", [&] { tun->setUp(false); }, StateDisconnected},
        {"renamed while down", [&] { tun->rename("tevrinev1"); }, StateDisconnected},
        {"up again under its new name", [&] { tun->setUp(true); }, StateConnected},
        {"down and up between two ticks",
         [&] {
             // Both changes happen before the next refresh, and the later one must win.
             tun->setUp(false);
             tun->setUp(true);
         },
         StateConnected},
        {"gone", [&] { tun.reset(); }, StateNoConnection},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        // Both readers look after the same change and before the next one, so their answers can be
        // compared directly.
        for (LinuxDialUpConnection* conn : {&fromKernel, &fromFolder}) {
            conn->refreshConnections();
            EXPECT_EQ(conn->currentHandle(), line) << "the line has the lowest ifindex";
            conn->readStatus(handle);
        }
        EXPECT_EQ(fromKernel.stateCode(), s.code);
        EXPECT_EQ(fromKernel.stateText(), fromFolder.stateText());
        EXPECT_EQ(fromFolder.stateCode(), s.code);
    }

    // The counters still come from the line's own files.
    stats.setSlotConnection(1, line);
    // Refreshed before anything is sent, so the check below can expect just the new bytes: 4 * 128
    // = 512.
    stats.refreshStatistics();
    const int sideA = udpSocket({}, line_.addrA, Port);
    const int sideB = udpSocket(line_.nsB, line_.addrB, Port);
    sendAcross(sideA, sideB, line_.addrB, 4, 100);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 4 * (Ipv4Header + UdpHeader + 100));
    close(sideA);
    close(sideB);
}

TEST_F(KernelLine, LinksOfAnotherNamespaceCostNothing)
{
    NetLinkTable table("/sys/class/net", 64, NetLinkTable::Source::KernelEvents);
    ASSERT_TRUE(table.scan());
    const std::uint32_t first = table.firstLink();
    ASSERT_EQ(first, if_nametoindex(line_.ifA.c_str()));
    // The count after the first listing, against which both later scans are measured.
    const std::uint64_t messages = table.messagesRead();
    {
        const InNamespace there(line_.nsB);
        // Declared after the guard and so destroyed before it: the devices are removed while the
        // thread is still in namespace B.
        std::vector<std::unique_ptr<OwnTun>> links;
        for (int i = 0; i < 5; ++i) {
            links.push_back(std::make_unique<OwnTun>(("tevrinb" + std::to_string(i)).c_str(), 512));
            links.back()->setUp(false);
        }
    }
    ASSERT_TRUE(table.scan());
    EXPECT_EQ(table.messagesRead(), messages) << "a link message came from namespace B";
    // Still the first listing, so the quiet count above was not bought with a second request for
    // the whole list.
    EXPECT_EQ(table.dumps(), 1u);
    EXPECT_EQ(table.firstLink(), first);

    // While one made here is seen.
    const OwnTun here("tevrinhere0", 512);
    // The counterpart to the check above: it shows that the message count does move when a link
    // changes in this namespace.
    ASSERT_TRUE(table.scan());
    EXPECT_GT(table.messagesRead(), messages);
    EXPECT_EQ(table.kindOf(here.ifindex()), LinkKind::Ppp);
}

// While no link changes, a scan makes no receive call; a change makes one
// and is seen by that scan.
TEST_F(KernelLine, AQuietQueueCostsNoReceive)
{
    NetLinkTable table("/sys/class/net", 64, NetLinkTable::Source::KernelEvents);
    ASSERT_TRUE(table.scan());
    if (!table.watchesQueue()) {
        GTEST_SKIP() << "io_uring is not available here: every scan receives";
    }
    OwnTun tun("tevrinquiet0", 512);
    // Takes in the messages from making the device, so that the first step really finds the queue
    // quiet.
    ASSERT_TRUE(table.scan());
    // A step gives whether its scans have to receive and whether the device must then be up; the
    // device keeps its state from one step to the next.
    const struct {
        const char* step;
        std::function<void()> change;
        bool receives;
        bool up;
    } steps[] = {
        {"quiet", [] {}, false, true},
        {"still quiet", [] {}, false, true},
        {"taken down", [&] { tun.setUp(false); }, true, false},
        {"quiet again", [] {}, false, false},
        {"up", [&] { tun.setUp(true); }, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        const std::uint64_t before = table.receives();
        ASSERT_TRUE(table.scan());
        // A change may cost one more receive at the next scan, never a miss.
        ASSERT_TRUE(table.scan());
        // Covers both scans: after a quiet step neither may have received, while after a change
        // one receive or more will do.
        EXPECT_EQ(table.receives() > before, s.receives);
        const SysResult<std::uint64_t> flags =
            table.readLinkAttr(tun.ifindex(), NetLinkTable::Attr::Flags);
        ASSERT_TRUE(flags) << flags.error();
        EXPECT_EQ((flags.value() & IFF_UP) != 0, s.up);
    }
}

// Without the watch (as where io_uring is refused) each scan receives, and
// sees what changed all the same.
TEST_F(KernelLine, WithoutTheWatchEachScanReceivesAndSeesChanges)
{
    // Asks for no watch outright, so the fallback is tested on kernels that have io_uring too.
    NetLinkTable table("/sys/class/net", 64, NetLinkTable::Source::KernelEvents, 0,
                       NetLinkTable::QueueWatch::None);
    ASSERT_TRUE(table.scan());
    EXPECT_FALSE(table.watchesQueue());
    OwnTun tun("tevrinplain0", 512);
    const struct {
        const char* step;
        std::function<void()> change;
        bool up;
    } steps[] = {
        {"quiet", [] {}, true},
        {"taken down", [&] { tun.setUp(false); }, false},
        {"quiet again", [] {}, false},
        {"up", [&] { tun.setUp(true); }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        const std::uint64_t before = table.receives();
        ASSERT_TRUE(table.scan());
        // Holds for the quiet steps as well: without the watch, receiving is the only way to learn
        // that nothing has changed.
        EXPECT_GT(table.receives(), before);
        const SysResult<std::uint64_t> flags =
            table.readLinkAttr(tun.ifindex(), NetLinkTable::Attr::Flags);
        ASSERT_TRUE(flags) << flags.error();
        EXPECT_EQ((flags.value() & IFF_UP) != 0, s.up);
    }
}

// The kernel drops link messages that find the queue full; the next scan must
// notice and ask for the whole list again.
TEST_F(KernelLine, AFullQueueIsMendedByAskingForTheWholeList)
{
    // The last argument asks for a very small queue, so that the messages of the 40 devices below
    // overflow it.
    NetLinkTable table("/sys/class/net", 64, NetLinkTable::Source::KernelEvents, 1);
    ASSERT_TRUE(table.scan());
    ASSERT_EQ(table.dumps(), 1u);
    std::vector<std::uint32_t> gone;
    std::vector<std::unique_ptr<OwnTun>> kept;
    // There is no scan inside the loop, so the messages pile up. Devices 0, 10, 20 and 30 stay,
    // which makes 4 kept and 36 gone.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "tevrinq" + std::to_string(i);
        if (i % 10 == 0) {
            kept.push_back(std::make_unique<OwnTun>(name.c_str(), 512));
        } else {
            // Removed at the end of this pass, so its messages of coming and going may both be
            // lost; its index is kept to ask about later.
            const OwnTun brief(name.c_str(), 512);
            gone.push_back(brief.ifindex());
        }
    }
    ASSERT_TRUE(table.scan());
    // Exactly one new listing must mend the loss. The loops below check both ways it could show: a
    // link that was missed, and one that is still listed though it has gone.
    EXPECT_EQ(table.dumps(), 2u) << "no loss was noticed: is the queue not that small?";
    for (const auto& k : kept) {
        EXPECT_EQ(table.kindOf(k->ifindex()), LinkKind::Ppp) << k->ifindex();
    }
    for (const std::uint32_t g : gone) {
        EXPECT_EQ(table.kindOf(g), LinkKind::NotALink) << g;
    }
    EXPECT_EQ(table.firstLink(), if_nametoindex(line_.ifA.c_str()));

    // And after it, changes are followed again.
    const std::uint32_t last = kept.back()->ifindex();
    kept.pop_back();
    ASSERT_TRUE(table.scan());
    EXPECT_EQ(table.kindOf(last), LinkKind::NotALink);
}

TEST_F(KernelLine, HangUpLeavesAloneWhatDoesNotOwnTheLine)
{
    using Outcome = PppdOwner::Outcome;
    const QString ifA = QString::fromStdString(line_.ifA);
    // Each case sets out pid files that point at the stranger, or that cannot be read as files,
    // and gives the outcome that must keep the hang-up from signalling.
    const struct {
        const char* name;
        std::string strangerNs;
        // Pid files for the link, given the stranger's pid.
        std::function<void(const QString& dir, pid_t stranger)> pidFiles;
        Outcome outcome;
    } cases[] = {
        // Namespaces share /run: another namespace's ppp0 wrote this one.
        {"a pppd of another namespace", line_.nsB,
         [&](const QString& dir, pid_t pid) {
             // The process name, the pid and the interface name all fit here; what tells the
             // stranger apart is its network namespace.
             writeText(dir + QLatin1Char('/') + ifA + QStringLiteral(".pid"),
                       QStringLiteral("%1\n%2\n").arg(pid).arg(ifA));
         },
         Outcome::OtherNamespace},
        {"another line's pppd, its own pid file beside", "",
         [&](const QString& dir, pid_t pid) {
             writeText(dir + QLatin1Char('/') + ifA + QStringLiteral(".pid"),
                       QStringLiteral("%1\n").arg(pid));
             // The first file names no interface, so it fits this line. This one ties the same pid
             // to ppp7, which must rule it out.
             writeText(dir + QStringLiteral("/ppp-other.pid"),
                       QStringLiteral("%1\nppp7\n").arg(pid));
         },
         Outcome::OtherLink},
        {"FIFOs for the pid files", "",
         [&](const QString& dir, pid_t) {
             for (const QString& name :
                  {ifA + QStringLiteral(".pid"), QStringLiteral("ppp-dsl.pid")}) {
                 // Opening a FIFO for reading normally waits for a writer, and here there is none.
                 ASSERT_EQ(
                     mkfifo(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), 0600), 0);
             }
         },
         Outcome::NoPidFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StrangerPppd stranger(c.strangerNs);
        c.pidFiles(dir.path(), stranger.pid());
        LinuxDialUpConfig config = config_;
        // Replaces the line's own folder, so the true owner's pid file is not found and the line
        // outlives the test.
        config.pidFileDirs = {dir.path()};
        LinuxDialUpConnection conn(config);
        conn.refreshConnections();
        const std::uint32_t handle = conn.currentHandle();
        ASSERT_NE(handle, 0u);
        {
            const test::BlockGuard guard;
            conn.hangUp(handle, 200, true);
        }
        EXPECT_EQ(conn.lastHangUpOutcome(), c.outcome);
        // hangUp() leaves the state of the line behind it, so this shows the line still up without
        // another readStatus().
        EXPECT_EQ(conn.stateCode(), StateConnected) << "the line went down";
        EXPECT_TRUE(stranger.running()) << "a process that does not own the line was ended";
        // Checks the start alone, since the reason in brackets depends on the case.
        EXPECT_TRUE(conn.hangUpFailure().starts_with(
            (QStringLiteral("no process shown to own ") + ifA + QStringLiteral(" ("))
                .toStdString()))
            << conn.hangUpFailure();
    }
}

// Last: it ends the line.
TEST_F(KernelLine, HangUpEndsTheModem)
{
    // A decoy named by the interface's pid file, while the link pid file, the
    // surer one, names the owner.
    QTemporaryDir decoyDir;
    ASSERT_TRUE(decoyDir.isValid());
    // Runs in our own namespace, so the namespace check cannot rule it out; the choice of pid file
    // has to.
    const StrangerPppd decoy("");
    const QString ifA = QString::fromStdString(line_.ifA);
    writeText(decoyDir.filePath(ifA + QStringLiteral(".pid")),
              QStringLiteral("%1\n").arg(decoy.pid()));
    // Gives the owner's pid and then the interface, while the decoy's file above has a pid alone.
    writeText(decoyDir.filePath(QStringLiteral("ppp-dsl.pid")),
              QStringLiteral("%1\n%2\n").arg(QString::fromStdString(line_.pid), ifA));
    // Put before the line's own folder, so the decoy's file is in the first place to look.
    config_.pidFileDirs.prepend(decoyDir.path());

    LinuxDialUpConnection conn(config_);
    conn.refreshConnections();
    const std::uint32_t handle = conn.currentHandle();
    ASSERT_NE(handle, 0u);
    conn.hangUp(handle, 3000, true);
    // The signal must have gone to the owner; the decoy still running, checked next, shows that it
    // was not sent by the interface's pid file.
    EXPECT_EQ(conn.lastHangUpOutcome(), PppdOwner::Outcome::Signalled);
    EXPECT_TRUE(decoy.running()) << "the decoy was ended";
    EXPECT_EQ(conn.hangUpFailure(), std::string());
    EXPECT_EQ(conn.stateCode(), StateNoConnection) << "the line was still there after 3000 ms";
    EXPECT_EQ(conn.stateText(), std::string("The connection is gone"));
    // The pid file must be gone too, which a process ended by SIGKILL could not have seen to
    // itself.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(line_.pidFile.c_str())));
    conn.refreshConnections();
    // With the line gone, a new look at the list must find no other link to offer.
    EXPECT_EQ(conn.currentHandle(), 0u);
}

} // namespace
} // namespace tevrin
