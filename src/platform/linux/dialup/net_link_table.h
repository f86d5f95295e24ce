#pragma once

#include "core/dialup/link_kind.h"
#include "platform/linux/dialup/readable_watch.h"
#include "platform/linux/dialup/rtnl_link.h"
#include "platform/linux/dialup/sysfs_attr.h"
#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tevrin {

// The network interfaces of a sysfs class/net folder, kept between reads so
// that reading them again touches no heap and costs few system calls: the
// folder is listed with getdents64 into a stack buffer, and each attribute
// file a read needs stays open and is read again from offset 0, which makes
// sysfs produce a fresh value. An interface is known by its folder entry's
// inode and name; sysfs gives a new interface a new inode, and a renamed one
// is simply looked at afresh.
//
// The kernel's own links can be learnt from rtnetlink instead, which costs
// nothing while they do not change: the type, flags, carrier and name come in
// the kernel's messages, and only the byte counters are read from
// classNetDir. Those are the links of the program's network namespace.
class NetLinkTable {
public:
    enum class Attr { Type, Flags, Carrier, TxBytes, RxBytes };
    enum class Source {
        Folder,       // scan() lists classNetDir
        KernelEvents, // scan() reads the link messages queued since the last one
        KernelDump,   // scan() asks the kernel for the whole list
    };
    static constexpr std::size_t NameSize = 16; // IFNAMSIZ

    // At most `maxOpenFiles` attribute files are kept open; reads beyond that
    // open and close their file each time. `receiveBuffer` (bytes, 0 for the
    // kernel's default) bounds the queue of link messages.
    // With KernelEvents the queue of link messages is watched through an
    // io_uring poll (see ReadableWatch), which saves each scan a receive call
    // while no link changes: bench/tick/bench_links times the tick with and
    // without it (1.8 and 2.2 us, beside 1.7 us for the two counter reads
    // alone). Without the watch, or where io_uring is refused, each scan
    // makes that call.
    enum class QueueWatch { Ring, None };
    explicit NetLinkTable(std::string classNetDir, std::size_t maxOpenFiles = 64,
                          Source source = Source::Folder, int receiveBuffer = 0,
                          QueueWatch queueWatch = QueueWatch::Ring);
    ~NetLinkTable();
    NetLinkTable(const NetLinkTable&) = delete;
    NetLinkTable& operator=(const NetLinkTable&) = delete;

    // Lists the folder again and re-reads each interface's link type, or
    // takes in what the kernel says. Fails with the errno that kept the list
    // from being read; the table is then empty. With KernelEvents the first
    // scan, and the first after the kernel dropped messages for want of room,
    // asks for the whole list.
    SysResult<void> scan();
    Source source() const { return source_; }

    // The watched link (see linkKind()) with the lowest ifindex at the latest
    // scan; 0 when none.
    std::uint32_t firstLink() const;
    // The kind of a link listed at the latest scan; NotALink for any other
    // ifindex.
    LinkKind kindOf(std::uint32_t ifindex) const;
    // Copies the name of a watched link listed at the latest scan; false when
    // the ifindex is not such a link.
    bool linkName(std::uint32_t ifindex, char (&name)[NameSize]) const;
    // Reads a numeric attribute (flags are hex, the rest decimal) of a watched link
    // listed at the latest scan. Fails with ENODEV when the link was not
    // listed or sysfs has removed it since, ENOENT when its attribute file is
    // missing.
    SysResult<std::uint64_t> readLinkAttr(std::uint32_t ifindex, Attr attr);
    // What a status read needs, in one look-up: the flags, and the carrier
    // where it can be read (not while the link is down). Fails as
    // readLinkAttr(Flags) does, and with ENODEV when the link went between
    // the two.
    struct LinkState {
        std::uint64_t flags = 0;
        std::optional<std::uint64_t> carrier;
    };
    // Inline for the kernel sources, where it is a look at the table.
    SysResult<LinkState> readLinkState(std::uint32_t ifindex)
    {
        if (source_ == Source::Folder)
            return readFolderLinkState(ifindex);
        const Entry* e = findLink(ifindex);
        if (e == nullptr)
            return SysError{ENODEV};
        LinkState state;
        state.flags = e->flags;
        // As sysfs, which can't tell the carrier of a link that is down.
        if (e->carrier >= 0 && (e->flags & IfUp) != 0)
            state.carrier = static_cast<std::uint64_t>(e->carrier);
        return state;
    }
    // Both byte counters in one look-up; 0 or the errno of the first that failed.
    int readByteCounters(std::uint32_t ifindex, std::uint64_t& tx, std::uint64_t& rx);

    std::size_t openFiles() const { return openFiles_; }
    // Link messages taken in, and whole lists asked for, since construction.
    std::uint64_t messagesRead() const { return messagesRead_; }
    std::uint64_t dumps() const { return dumps_; }
    // Receive calls made; with a working watch only when something was queued.
    std::uint64_t receives() const { return receives_; }
    bool watchesQueue() const { return watch_.active(); }

private:
    static constexpr int AttrCount = 5;
    struct Entry {
        std::uint64_t ino = 0;
        char name[NameSize] = {};
        bool isLink = false; // false: a plain file such as bonding_masters
        std::uint32_t ifindex = 0;
        std::uint64_t type = 0;
        bool typeKnown = false;
        bool wwan = false; // DEVTYPE=wwan in its uevent, which never changes
        bool wwanKnown = false;
        // From the four above, kept as each look-up asks for it.
        LinkKind kind = LinkKind::NotALink;
        std::uint32_t flags = 0; // from the kernel's messages
        int carrier = -1;
        UniqueFd fds[AttrCount];
        unsigned seen = 0;
    };

    static constexpr std::uint32_t IfUp = 0x1; // IFF_UP
    SysResult<void> scanFolder();
    SysResult<LinkState> readFolderLinkState(std::uint32_t ifindex);
    int syncKernel();
    int drainKernel();
    int dumpKernel();
    bool takeMessage(const rtnl::Message& msg);
    void updateLink(const rtnl::LinkInfo& info);
    void removeLink(std::uint32_t ifindex);
    bool readWwan(const Entry& e) const;
    SysResult<UniqueFd> openLinkDir(const Entry& e) const;
    void updateFirst();
    // The attribute's text into buf; its length.
    SysResult<std::size_t> readCounter(Entry& e, Attr attr, char* buf, std::size_t size);
    void visit(std::uint64_t ino, unsigned char dirType, const char* name);
    void refreshType(Entry& e);
    static void settleKind(Entry& e);
    // A numeric attribute of a listed link, read and parsed.
    SysResult<std::uint64_t> readValue(Entry& e, Attr attr);
    // A byte counter of a listed link; 0 or the errno. A file kept open is
    // read and parsed in one go, inline: what every tick after the first does.
    int readCount(Entry& e, Attr attr, std::uint64_t& value)
    {
        if (const UniqueFd& fd = e.fds[static_cast<int>(attr)]; fd.valid())
            return sysfs::readDecimalAt0(fd.get(), value);
        return openAndReadCount(e, attr, value);
    }
    int openAndReadCount(Entry& e, Attr attr, std::uint64_t& value);
    SysResult<std::size_t> readAttr(Entry& e, Attr attr, char* buf, std::size_t size);
    void closeFiles(Entry& e);
    void clear();
    static bool isWatched(const Entry& e) { return e.kind != LinkKind::NotALink; }
    // A tick asks for the same link twice (its state, its counters), and the
    // last one found is tried first, inline, so the ask costs a compare.
    const Entry* findLink(std::uint32_t ifindex) const
    {
        if (source_ != Source::Folder && hint_ < entries_.size() &&
            entries_[hint_].ifindex == ifindex) {
            const Entry& e = entries_[hint_];
            return isWatched(e) ? &e : nullptr;
        }
        return searchLink(ifindex);
    }
    const Entry* searchLink(std::uint32_t ifindex) const;
    std::vector<Entry>::iterator lowerBound(std::uint32_t ifindex);
    Entry* findLink(std::uint32_t ifindex)
    {
        return const_cast<Entry*>(std::as_const(*this).findLink(ifindex));
    }

    std::string root_;
    std::size_t maxOpenFiles_;
    std::size_t openFiles_ = 0;
    unsigned generation_ = 0;
    // Folder: in listing order. Kernel sources: in ifindex order, so that the
    // first link and a handle are found without walking a long list.
    std::vector<Entry> entries_;

    Source source_;
    int receiveBuffer_;
    QueueWatch queueWatch_;
    rtnl::LinkSocket socket_;
    ReadableWatch watch_;               // see QueueWatch
    std::vector<unsigned char> buffer_; // one datagram, allocated once
    bool needDump_ = true;
    std::uint32_t dumpSeq_ = 0;
    std::uint32_t first_ = 0;      // the first link, kept by the kernel sources
    mutable std::size_t hint_ = 0; // where findLink() last found a link
    std::uint64_t messagesRead_ = 0;
    std::uint64_t dumps_ = 0;
    std::uint64_t receives_ = 0;
};

} // namespace tevrin
