#pragma once

#include "core/ports/clock.h"
#include "platform/linux/dialup/net_link_table.h"
#include "platform/linux/dialup/pppd_probe.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>

namespace tevrin {

// Where the Linux dial-up layer looks for things; tests point these at
// fixture trees.
struct LinuxDialUpConfig {
    // The network interfaces (sysfs).
    QString classNetDir = QStringLiteral("/sys/class/net");
    // How the links are learnt of: from the kernel (rtnetlink, the program's
    // network namespace; only the byte counters come from classNetDir), or by
    // listing classNetDir at every refresh, which a fixture tree needs. Auto
    // asks the kernel when classNetDir is the kernel's own folder.
    enum class LinkSource { Auto, Kernel, Folder };
    LinkSource linkSource = LinkSource::Auto;
    // Where pppd writes its pid files; the folders are tried in this order.
    QStringList pidFileDirs = {QStringLiteral("/run"), QStringLiteral("/var/run"),
                               QStringLiteral("/run/pppd")};
    // Where pppd itself is looked for.
    QStringList pppdSearchDirs = defaultPppdSearchDirs();
    // The process table, to check a pid file's process before signalling it.
    QString procDir = QStringLiteral("/proc");
    // Process names (comm) that may own a link: a hang-up signals no other.
    QStringList ownerNames = {QStringLiteral("pppd")};
    // How long `pppd --version` may take.
    int versionTimeoutMs = 2000;
    // What a hang-up's polling reads the time from and pauses with.
    MonotonicClock clock = systemMonotonicMs;
    Sleep sleep = systemSleepMs;

    bool linksFromKernel() const
    {
        return linkSource == LinkSource::Kernel ||
               (linkSource == LinkSource::Auto &&
                QDir::cleanPath(classNetDir) == QLatin1String("/sys/class/net"));
    }
};

// The one table of links that the connection and the statistics roles read
// together: links learnt once, one rtnetlink socket following the kernel's
// messages, each counter file opened once.
std::shared_ptr<NetLinkTable> sharedLinkTable(const LinuxDialUpConfig& config);

} // namespace tevrin
