// NetLinkTable's kernel sources: the links of the program's network
// namespace from rtnetlink, their byte counters from sysfs.

#include "platform/linux/dialup/net_link_table.h"
#include "platform/linux/dialup/sysfs_attr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tevrin {

namespace {

// Larger than any datagram rtnetlink sends (a dump fills at most 32 KiB).
constexpr std::size_t DatagramSize = 64 * 1024;
// Links that change all through a dump make it inconsistent; it is asked for
// again a few times, then at the next scan.
constexpr int DumpAttempts = 3;
// The kernel answers at once; this only bounds a wait that should not happen.
constexpr int DumpWaitMs = 500;
constexpr std::size_t ValueSize = sysfs::DecimalTextSize;
constexpr std::size_t UeventSize = 512;

bool isPppOrRawIp(std::uint64_t type)
{
    return type == LinkTypePpp || type == LinkTypeRawIp;
}

// Whether a uevent names this ifindex; one without an IFINDEX line passes.
bool ueventIsOf(std::string_view uevent, std::uint32_t ifindex)
{
    constexpr std::string_view key = "IFINDEX=";
    for (std::size_t at = 0; at < uevent.size();) {
        const std::size_t nl = std::min(uevent.find('\n', at), uevent.size());
        const std::string_view line = uevent.substr(at, nl - at);
        if (line.substr(0, key.size()) == key) {
            char text[ValueSize] = {};
            const std::string_view digits = line.substr(key.size());
            if (digits.size() >= sizeof text)
                return false;
            std::memcpy(text, digits.data(), digits.size());
            return sysfs::parseDecimal(text) == ifindex;
        }
        at = nl + 1;
    }
    return true;
}

} // namespace

std::vector<NetLinkTable::Entry>::iterator NetLinkTable::lowerBound(std::uint32_t ifindex)
{
    return std::lower_bound(entries_.begin(), entries_.end(), ifindex,
                            [](const Entry& e, std::uint32_t i) { return e.ifindex < i; });
}

int NetLinkTable::syncKernel()
{
    if (!socket_.isOpen()) {
        const SysResult<void> opened =
            socket_.open(source_ == Source::KernelEvents, receiveBuffer_);
        if (!opened) {
            clear();
            return opened.error();
        }
        buffer_.resize(DatagramSize);
        needDump_ = true;
        if (source_ == Source::KernelEvents && queueWatch_ == QueueWatch::Ring)
            watch_.start(socket_.fd());
    }
    // Any trouble with the queue (ENOBUFS: the kernel dropped messages for
    // want of room) is mended by asking for the whole list again.
    if (source_ == Source::KernelEvents && !needDump_ && watch_.maybeReadable() &&
        drainKernel() != 0)
        needDump_ = true;
    return source_ == Source::KernelDump || needDump_ ? dumpKernel() : 0;
}

int NetLinkTable::drainKernel()
{
    bool changed = false;
    int err = 0;
    // Read to the end even past a loss, so that a dump asked for next finds
    // room in the queue.
    for (;;) {
        ++receives_;
        const SysResult<std::size_t> n = socket_.receive(buffer_.data(), buffer_.size(), 0);
        if (n.error() == ENOBUFS || n.error() == EMSGSIZE) {
            err = n.error();
            continue;
        }
        if (!n) {
            err = n.error() == EAGAIN ? err : n.error();
            break;
        }
        rtnl::MessageReader reader(buffer_.data(), n.value());
        rtnl::Message msg;
        while (reader.next(msg))
            changed = takeMessage(msg) || changed;
    }
    if (changed)
        updateFirst();
    return err;
}

int NetLinkTable::dumpKernel()
{
    int err = 0;
    bool intact = false;
    for (int attempt = 0; attempt < DumpAttempts && err == 0 && !intact; ++attempt) {
        if (attempt > 0 || source_ == Source::KernelEvents)
            drainKernel();
        ++dumps_;
        ++generation_;
        const std::uint32_t seq = ++dumpSeq_;
        err = socket_.requestDump(seq).error();
        intact = true;
        for (bool done = err != 0; !done;) {
            const SysResult<std::size_t> n =
                socket_.receive(buffer_.data(), buffer_.size(), DumpWaitMs);
            if (n.error() == ENOBUFS) {
                intact = false; // events were lost; the dump itself goes on
                continue;
            }
            if (!n) {
                err = n.error();
                break;
            }
            rtnl::MessageReader reader(buffer_.data(), n.value());
            rtnl::Message msg;
            while (!done && reader.next(msg)) {
                if (msg.seq == seq && msg.portId == socket_.portId()) {
                    if ((msg.flags & NLM_F_DUMP_INTR) != 0)
                        intact = false;
                    if (msg.type == NLMSG_DONE || msg.type == NLMSG_ERROR) {
                        int status = 0;
                        if (msg.type == NLMSG_DONE && msg.payloadSize >= sizeof status)
                            std::memcpy(&status, msg.payload, sizeof status);
                        err = msg.type == NLMSG_ERROR ? (msg.error != 0 ? msg.error : EPROTO)
                                                      : (status < 0 ? -status : 0);
                        done = true;
                        // No room for the answer, or an earlier dump still
                        // running: ask again.
                        if (err == ENOBUFS || err == EBUSY || err == EINTR) {
                            err = 0;
                            intact = false;
                        }
                        continue;
                    }
                }
                takeMessage(msg);
            }
        }
    }
    if (err != 0) {
        clear();
        needDump_ = true;
        return err;
    }
    // What the dump (and the events that came with it) did not mention is gone.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->seen != generation_) {
            closeFiles(*it);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // A list that kept changing through every attempt is used as it stands
    // and asked for again at the next scan.
    needDump_ = !intact;
    updateFirst();
    return 0;
}

bool NetLinkTable::takeMessage(const rtnl::Message& msg)
{
    if (msg.type != RTM_NEWLINK && msg.type != RTM_DELLINK)
        return false;
    ++messagesRead_;
    const std::optional<rtnl::LinkInfo> info = rtnl::parseLink(msg);
    // A bridge's messages about its ports (AF_BRIDGE) are not about the link.
    if (!info || info->family != AF_UNSPEC)
        return false;
    if (msg.type == RTM_DELLINK)
        removeLink(info->ifindex);
    else
        updateLink(*info);
    return true;
}

void NetLinkTable::updateLink(const rtnl::LinkInfo& info)
{
    auto it = lowerBound(info.ifindex);
    if (it == entries_.end() || it->ifindex != info.ifindex) {
        Entry fresh;
        fresh.isLink = true;
        fresh.typeKnown = true;
        fresh.ifindex = info.ifindex;
        it = entries_.insert(it, std::move(fresh));
    }
    Entry& e = *it;
    // A renamed link keeps its open counter files: they follow the device.
    std::memcpy(e.name, info.name, NameSize);
    e.type = info.type;
    e.flags = info.flags;
    e.carrier = info.carrier;
    e.seen = generation_;
    if (!e.wwanKnown && !isPppOrRawIp(e.type)) {
        e.wwanKnown = true;
        e.wwan = readWwan(e);
    }
    settleKind(e);
}

void NetLinkTable::removeLink(std::uint32_t ifindex)
{
    const auto it = lowerBound(ifindex);
    if (it != entries_.end() && it->ifindex == ifindex) {
        closeFiles(*it);
        entries_.erase(it);
    }
}

void NetLinkTable::updateFirst()
{
    first_ = 0;
    for (const Entry& e : entries_) {
        if (isWatched(e)) {
            first_ = e.ifindex;
            return;
        }
    }
}

SysResult<UniqueFd> NetLinkTable::openLinkDir(const Entry& e) const
{
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%s", root_.c_str(), e.name) >=
        static_cast<int>(sizeof path))
        return SysError{ENAMETOOLONG};
    UniqueFd dir(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return SysError{errno};
    return SysResult<UniqueFd>(std::move(dir));
}

bool NetLinkTable::readWwan(const Entry& e) const
{
    // DEVTYPE is not in rtnetlink; the uevent is read once, when the link
    // appears (it never changes), and must be this link's.
    const SysResult<UniqueFd> dir = openLinkDir(e);
    char uevent[UeventSize];
    return dir && sysfs::readFileAt(dir.value().get(), "uevent", uevent, sizeof uevent) &&
           ueventSaysWwan(uevent) && ueventIsOf(uevent, e.ifindex);
}

SysResult<std::size_t> NetLinkTable::readCounter(Entry& e, Attr attr, char* buf, std::size_t size)
{
    UniqueFd& fd = e.fds[static_cast<int>(attr)];
    if (!fd.valid()) {
        const SysResult<UniqueFd> dir = openLinkDir(e);
        if (!dir)
            return SysError{dir.error() == ENOENT ? ENODEV : dir.error()};
        // The folder of that name must be this link's: a sysfs mounted for
        // another namespace, or a name taken over since, shows another
        // link's counts.
        char value[ValueSize];
        if (!sysfs::readFileAt(dir.value().get(), "ifindex", value, sizeof value) ||
            sysfs::parseDecimal(value) != e.ifindex)
            return SysError{ENODEV};
        SysResult<UniqueFd> file =
            sysfs::openRegularAt(dir.value().get(), attr == Attr::TxBytes ? "statistics/tx_bytes"
                                                                          : "statistics/rx_bytes");
        if (!file)
            return SysError{file.error()};
        if (openFiles_ >= maxOpenFiles_)
            return sysfs::readAt0(file.value().get(), buf, size);
        fd = std::move(file.value());
        ++openFiles_;
    }
    return sysfs::readAt0(fd.get(), buf, size);
}

} // namespace tevrin
