/*
 * Feeds the byte counters of the links assigned to slots into per-slot counts, reading them
 * through a NetLinkTable. startStatistics() scans the table to see that it can be read, then
 * resets, which drops the old counts and refreshes at once so that counting starts from the
 * current readings. Until a start succeeds, a refresh does nothing. A shared table is also changed
 * by the scans made here.
 */
#include "platform/linux/dialup/linux_dialup_statistics.h"

#include "qt/qt_utf8.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tevrin {

LinuxDialUpStatistics::LinuxDialUpStatistics(const LinuxDialUpConfig& config,
                                             std::shared_ptr<NetLinkTable> links)
    : classNetDir_(config.classNetDir), links_(std::move(links))
{
    // Only a handle it does not know yet sends it back to the list, so the
    // kernel is asked then rather than followed.
    if (links_ == nullptr) {
        links_ = std::make_shared<NetLinkTable>(
            QFile::encodeName(config.classNetDir).toStdString(), 64,
            config.linksFromKernel() ? NetLinkTable::Source::KernelDump
                                     : NetLinkTable::Source::Folder);
    }
}

std::shared_ptr<NetLinkTable> sharedLinkTable(const LinuxDialUpConfig& config)
{
    // With KernelEvents a scan takes in queued changes and asks for the whole list just when
    // needDump_ is set; KernelDump, used in the constructor, asks at every scan.
    return std::make_shared<NetLinkTable>(QFile::encodeName(config.classNetDir).toStdString(), 64,
                                          config.linksFromKernel()
                                              ? NetLinkTable::Source::KernelEvents
                                              : NetLinkTable::Source::Folder);
}

bool LinuxDialUpStatistics::startStatistics(bool start, bool /*locateAdapters*/)
{
    errInfo_.clear();
    running_ = false;
    if (!start)
        return false;
    if (const SysResult<void> scanned = links_->scan(); !scanned) {
        errInfo_ = toUtf8String(
            QStringLiteral("Network statistics cannot be read from %1: %2")
                .arg(classNetDir_, QString::fromLocal8Bit(std::strerror(scanned.error()))));
        return false;
    }
    // Must be set before the reset, whose refresh returns at once while this is false and would
    // take no starting readings.
    running_ = true;
    resetStatistics();
    return true;
}

void LinuxDialUpStatistics::setSlotConnection(int slot, std::uint32_t handle)
{
    counts_.setHandle(slot, handle);
}

int LinuxDialUpStatistics::readCounters(std::uint32_t handle, std::uint64_t& tx, std::uint64_t& rx)
{
    return links_->readByteCounters(handle, tx, rx);
}

void LinuxDialUpStatistics::refreshStatistics()
{
    if (!running_)
        return;
    // The list is read again only when a slot's link is not in it, so a
    // refresh of a known link costs two reads.
    bool listed = false;
    for (int slot = 1; slot < SlotByteCounts::SlotCount; ++slot) {
        const std::uint32_t handle = counts_.handle(slot);
        if (handle == 0)
            continue;
        std::uint64_t tx = 0;
        std::uint64_t rx = 0;
        int err = readCounters(handle, tx, rx);
        // One scan serves the whole refresh: if slots 1 and 2 both hold vanished links, slot 1
        // triggers it and slot 2 keeps its ENODEV.
        if (err == ENODEV && !listed) {
            listed = true;
            if (links_->scan())
                err = readCounters(handle, tx, rx);
        }
        if (err == 0)
            counts_.addReading(slot, tx, rx);
    }
}

void LinuxDialUpStatistics::resetStatistics()
{
    counts_.forgetCounts();
    refreshStatistics();
}

} // namespace tevrin
