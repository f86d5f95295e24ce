#pragma once

#include "idlewatch/dialup/link_kind.h"

#include <cstddef>
#include <cstdint>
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
class NetLinkTable {
public:
    enum class Attr { Type, Flags, Carrier, TxBytes, RxBytes };
    static constexpr std::size_t NameSize = 16; // IFNAMSIZ

    // At most `maxOpenFiles` attribute files are kept open; reads beyond that
    // open and close their file each time.
    explicit NetLinkTable(std::string classNetDir, std::size_t maxOpenFiles = 64);
    ~NetLinkTable();
    NetLinkTable(const NetLinkTable&) = delete;
    NetLinkTable& operator=(const NetLinkTable&) = delete;

    // Lists the folder again and re-reads each interface's link type. Returns
    // 0, or the errno that kept the folder from being read; the table is then
    // empty.
    int scan();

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
    // listed at the latest scan. Returns 0 or an errno: ENODEV when the link
    // was not listed or sysfs has removed it since, ENOENT when its attribute
    // file is missing.
    int readLinkAttr(std::uint32_t ifindex, Attr attr, std::uint64_t& value);

    std::size_t openFiles() const { return openFiles_; }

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
        int fds[AttrCount] = {-1, -1, -1, -1, -1};
        unsigned seen = 0;
    };

    void visit(std::uint64_t ino, unsigned char dirType, const char* name);
    void refreshType(Entry& e);
    int readAttr(Entry& e, Attr attr, char* buf, std::size_t size);
    void closeFiles(Entry& e);
    void clear();
    static LinkKind kind(const Entry& e);
    static bool isWatched(const Entry& e) { return kind(e) != LinkKind::NotALink; }
    const Entry* findLink(std::uint32_t ifindex) const;
    Entry* findLink(std::uint32_t ifindex)
    {
        return const_cast<Entry*>(std::as_const(*this).findLink(ifindex));
    }

    std::string root_;
    std::size_t maxOpenFiles_;
    std::size_t openFiles_ = 0;
    unsigned generation_ = 0;
    std::vector<Entry> entries_;
};

} // namespace tevrin
