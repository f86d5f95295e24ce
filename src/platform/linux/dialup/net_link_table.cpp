/*
 * Keeps the list of network links and reads their attributes, either from a sysfs-style folder or,
 * for the kernel sources, from the list that syncKernel() maintains. scan() brings the list up to
 * date, and the lookups and readers then work on that list, giving ENODEV or an empty answer for a
 * link that is not in it. Attribute files stay open between reads, up to maxOpenFiles_, so that a
 * repeated read needs no new open. A failed scan leaves the list empty. Folder entries are in no
 * particular order, while kernel entries are sorted by ifindex.
 */
#include "platform/linux/dialup/net_link_table.h"

#include "platform/linux/dialup/sysfs_attr.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <net/if.h>
#include <unistd.h>
#include <utility>

namespace tevrin {

namespace {

const char* attrPath(NetLinkTable::Attr attr)
{
    switch (attr) {
    case NetLinkTable::Attr::Type:
        return "type";
    case NetLinkTable::Attr::Flags:
        return "flags";
    case NetLinkTable::Attr::Carrier:
        return "carrier";
    case NetLinkTable::Attr::TxBytes:
        return "statistics/tx_bytes";
    case NetLinkTable::Attr::RxBytes:
        return "statistics/rx_bytes";
    }
    return "";
}

// root/name/leaf into `out`; false when it does not fit.
bool joinPath(char (&out)[PATH_MAX], const std::string& root, const char* name, const char* leaf)
{
    const std::size_t rootLen = root.size();
    const std::size_t nameLen = std::strlen(name);
    const std::size_t leafLen = std::strlen(leaf);
    // The 3 covers two slashes and the final NUL: "/sys/class/net", "ppp0" and "type" need 14 + 4
    // + 4 + 3 = 25 bytes.
    if (rootLen + nameLen + leafLen + 3 > sizeof out)
        return false;
    char* p = out;
    std::memcpy(p, root.data(), rootLen);
    p += rootLen;
    *p++ = '/';
    std::memcpy(p, name, nameLen);
    p += nameLen;
    *p++ = '/';
    std::memcpy(p, leaf, leafLen + 1);
    return true;
}

constexpr std::size_t ValueSize = sysfs::DecimalTextSize;
constexpr std::size_t UeventSize = 512;

} // namespace

NetLinkTable::NetLinkTable(std::string classNetDir, std::size_t maxOpenFiles, Source source,
                           int receiveBuffer, QueueWatch queueWatch)
    : root_(std::move(classNetDir)), maxOpenFiles_(maxOpenFiles), source_(source),
      receiveBuffer_(receiveBuffer), queueWatch_(queueWatch)
{
    // joinPath() adds its own slash, so trailing ones go; a root of "/" alone is kept.
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    entries_.reserve(16);
}

NetLinkTable::~NetLinkTable()
{
    clear();
}

// Every descriptor held in an entry counts towards openFiles_, so entries must pass through here
// before they are dropped, or the limit would fill up with files no longer open.
void NetLinkTable::closeFiles(Entry& e)
{
    for (UniqueFd& fd : e.fds) {
        if (fd.valid()) {
            fd.reset();
            --openFiles_;
        }
    }
}

void NetLinkTable::clear()
{
    for (Entry& e : entries_)
        closeFiles(e);
    entries_.clear();
    first_ = 0;
}

SysResult<void> NetLinkTable::scan()
{
    if (source_ == Source::Folder)
        return scanFolder();
    if (const int err = syncKernel(); err != 0)
        return SysError{err};
    return {};
}

// Each pass takes a new generation number and visit() stamps it on the entries it meets; whatever
// still carries an older number afterwards has left the folder.
SysResult<void> NetLinkTable::scanFolder()
{
    UniqueFd dfd(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dfd.valid()) {
        // Saved first, since closing files in clear() may change errno.
        const int err = errno;
        clear();
        return SysError{err};
    }
    ++generation_;
    alignas(dirent64) char buf[4096];
    int err = 0;
    for (;;) {
        const ssize_t n = getdents64(dfd.get(), buf, sizeof buf);
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t off = 0; off < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf + off);
            // Records vary in length, so the next one is found through d_reclen, not sizeof.
            off += d->d_reclen;
            visit(d->d_ino, d->d_type, d->d_name);
        }
    }
    dfd.reset();
    // A listing that broke off can't tell a vanished link from one not reached yet, so the whole
    // list is dropped.
    if (err != 0) {
        clear();
        return SysError{err};
    }
    // Entries not listed this time are gone; order does not matter.
    for (std::size_t i = 0; i < entries_.size();) {
        if (entries_[i].seen != generation_) {
            closeFiles(entries_[i]);
            // The last entry fills the gap and i stays put so that it is checked too: with A, B, C
            // and B gone, C moves to index 1 and is looked at next.
            entries_[i] = std::move(entries_.back());
            entries_.pop_back();
        } else {
            ++i;
        }
    }
    return {};
}

// Takes in one folder entry. A known one is matched by inode and name together, so a link that was
// renamed, or recreated under another inode, gets a fresh entry with no files open, and the old
// one is dropped at the end of the scan.
void NetLinkTable::visit(std::uint64_t ino, unsigned char dirType, const char* name)
{
    const std::size_t len = strnlen(name, NameSize);
    if (len >= NameSize || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return;
    for (Entry& e : entries_) {
        if (e.ino == ino && std::strcmp(e.name, name) == 0) {
            e.seen = generation_;
            refreshType(e);
            return;
        }
    }

    Entry fresh;
    fresh.ino = ino;
    std::memcpy(fresh.name, name, len + 1);
    char path[PATH_MAX];
    char value[ValueSize];
    std::optional<std::uint64_t> ifindex;
    // Zero is refused because it stands for "no link" elsewhere, as in firstLink(); larger values
    // would not survive the cast to 32 bits.
    if (joinPath(path, root_, name, "ifindex") && sysfs::readFile(path, value, sizeof value) &&
        (ifindex = sysfs::parseDecimal(value)) && *ifindex > 0 && *ifindex <= UINT32_MAX) {
        fresh.isLink = true;
        fresh.ifindex = static_cast<std::uint32_t>(*ifindex);
        char uevent[UeventSize];
        // Read just once, when the entry is made; later scans refresh the type but keep this
        // answer.
        fresh.wwan = joinPath(path, root_, name, "uevent") &&
                     sysfs::readFile(path, uevent, sizeof uevent) && ueventSaysWwan(uevent);
    } else if (dirType != DT_REG) {
        // A link whose attributes are not there yet (sysfs adds the class
        // entry a moment before them): look again at the next scan.
        return;
    }
    // A regular file such as bonding_masters also gets here, with isLink false. Keeping it in the
    // list lets later scans recognise it without trying to read its ifindex again.
    fresh.seen = generation_;
    entries_.push_back(std::move(fresh));
    refreshType(entries_.back());
}

void NetLinkTable::refreshType(Entry& e)
{
    if (!e.isLink)
        return;
    // Read at every scan: a TUN device, for one, can change its link type
    // while it is down.
    char value[ValueSize];
    // A failed read clears typeKnown, so settleKind() makes the entry NotALink until a later scan
    // reads the type again.
    const std::optional<std::uint64_t> type =
        readAttr(e, Attr::Type, value, sizeof value) ? sysfs::parseDecimal(value) : std::nullopt;
    e.typeKnown = type.has_value();
    if (type)
        e.type = *type;
    settleKind(e);
}

// The kind is derived from isLink, typeKnown, type and wwan, so this must run after any of them
// changes.
void NetLinkTable::settleKind(Entry& e)
{
    e.kind = e.isLink && e.typeKnown ? linkKind(e.type, e.wwan) : LinkKind::NotALink;
}

SysResult<std::size_t> NetLinkTable::readAttr(Entry& e, Attr attr, char* buf, std::size_t size)
{
    UniqueFd& fd = e.fds[static_cast<int>(attr)];
    if (!fd.valid()) {
        char path[PATH_MAX];
        if (!joinPath(path, root_, e.name, attrPath(attr)))
            return SysError{ENAMETOOLONG};
        // At the limit the file is read by path and not kept. With a limit of 64 and the five
        // attributes of attrPath(), 12 links can have all their files open.
        if (openFiles_ >= maxOpenFiles_)
            return sysfs::readFile(path, buf, size);
        SysResult<UniqueFd> opened = sysfs::openRegular(path);
        if (!opened)
            return SysError{opened.error()};
        fd = std::move(opened.value());
        ++openFiles_;
    }
    return sysfs::readAt0(fd.get(), buf, size);
}

// Finds a link by ifindex, treating one that is listed but fails isWatched() as absent. The kernel
// list allows a binary search and notes the position in hint_; the folder list has to be walked,
// as scanFolder() does not keep it sorted.
const NetLinkTable::Entry* NetLinkTable::searchLink(std::uint32_t ifindex) const
{
    if (source_ != Source::Folder) {
        // lowerBound() is not const, but it changes nothing.
        const auto it = const_cast<NetLinkTable*>(this)->lowerBound(ifindex);
        if (it == entries_.end() || it->ifindex != ifindex)
            return nullptr;
        hint_ = static_cast<std::size_t>(it - entries_.begin());
        const Entry& e = entries_[hint_];
        return isWatched(e) ? &e : nullptr;
    }
    for (const Entry& e : entries_)
        if (isWatched(e) && e.ifindex == ifindex)
            return &e;
    return nullptr;
}

std::uint32_t NetLinkTable::firstLink() const
{
    if (source_ != Source::Folder)
        return first_;
    // Zero means none found yet, and is the answer when no link is watched. Entries 7 and 3 give
    // 7, then 3.
    std::uint32_t first = 0;
    for (const Entry& e : entries_)
        if (isWatched(e) && (first == 0 || e.ifindex < first))
            first = e.ifindex;
    return first;
}

LinkKind NetLinkTable::kindOf(std::uint32_t ifindex) const
{
    const Entry* e = findLink(ifindex);
    return e == nullptr ? LinkKind::NotALink : e->kind;
}

bool NetLinkTable::linkName(std::uint32_t ifindex, char (&name)[NameSize]) const
{
    const Entry* e = findLink(ifindex);
    if (e == nullptr)
        return false;
    std::memcpy(name, e->name, NameSize);
    return true;
}

SysResult<std::uint64_t> NetLinkTable::readLinkAttr(std::uint32_t ifindex, Attr attr)
{
    Entry* e = findLink(ifindex);
    if (e == nullptr)
        return SysError{ENODEV};
    // Kernel sources answer type, flags and carrier from the list, so these are as fresh as the
    // latest scan; the byte counters leave the switch and are read from their files.
    if (source_ != Source::Folder) {
        switch (attr) {
        case Attr::Type:
            return e->type;
        case Attr::Flags:
            return std::uint64_t{e->flags};
        case Attr::Carrier:
            // As sysfs, which can't tell the carrier of a link that is down.
            if (e->carrier < 0 || (e->flags & IFF_UP) == 0)
                return SysError{EINVAL};
            return static_cast<std::uint64_t>(e->carrier);
        case Attr::TxBytes:
        case Attr::RxBytes:
            break;
        }
    }
    return readValue(*e, attr);
}

SysResult<NetLinkTable::LinkState> NetLinkTable::readFolderLinkState(std::uint32_t ifindex)
{
    static_assert(IfUp == IFF_UP);
    Entry* e = findLink(ifindex);
    if (e == nullptr)
        return SysError{ENODEV};
    LinkState state;
    const SysResult<std::uint64_t> flags = readValue(*e, Attr::Flags);
    if (!flags)
        return SysError{flags.error()};
    state.flags = flags.value();
    // A carrier that can't be read is normal for a link that is down, so the state is still
    // returned with its default carrier. ENODEV is different: the link itself has gone.
    const SysResult<std::uint64_t> carrier = readValue(*e, Attr::Carrier);
    if (carrier)
        state.carrier = carrier.value();
    else if (carrier.error() == ENODEV)
        return SysError{ENODEV};
    return state;
}

int NetLinkTable::readByteCounters(std::uint32_t ifindex, std::uint64_t& tx, std::uint64_t& rx)
{
    Entry* e = findLink(ifindex);
    if (e == nullptr)
        return ENODEV;
    // Both counts go into locals first, so a failure on the second leaves the caller's tx and rx
    // untouched.
    std::uint64_t sent = 0;
    if (const int err = readCount(*e, Attr::TxBytes, sent); err != 0)
        return err;
    std::uint64_t received = 0;
    if (const int err = readCount(*e, Attr::RxBytes, received); err != 0)
        return err;
    tx = sent;
    rx = received;
    return 0;
}

int NetLinkTable::openAndReadCount(Entry& e, Attr attr, std::uint64_t& value)
{
    const SysResult<std::uint64_t> read = readValue(e, attr);
    if (!read)
        return read.error();
    value = read.value();
    return 0;
}

SysResult<std::uint64_t> NetLinkTable::readValue(Entry& e, Attr attr)
{
    char text[ValueSize];
    const SysResult<std::size_t> read = source_ == Source::Folder
                                            ? readAttr(e, attr, text, sizeof text)
                                            : readCounter(e, attr, text, sizeof text);
    if (!read)
        return SysError{read.error()};
    // sysfs writes flags in hexadecimal, so "0x1003" means 4099, and the other attributes in
    // decimal. Text that doesn't parse becomes EINVAL.
    const std::optional<std::uint64_t> value =
        attr == Attr::Flags ? sysfs::parseHex(text) : sysfs::parseDecimal(text);
    if (!value)
        return SysError{EINVAL};
    return *value;
}

} // namespace tevrin
