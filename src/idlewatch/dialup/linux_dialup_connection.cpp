/*
 * Reports and ends PPP links by combining a table of kernel network interfaces with the pid files
 * of the daemon behind each link. A refresh or a status read lists the interfaces first, because
 * names and attributes are looked up in the latest listing. Status reads leave their result in a
 * code and a text that the getters return. A hang-up signals the owning process once, then repeats
 * the status read until the link is down, gone or out of time, and keeps the outcome and a failure
 * text for the caller.
 */
#include "idlewatch/dialup/linux_dialup_connection.h"

#include "idlewatch/dialup/pppd_probe.h"
#include "idlewatch/dialup/state_texts.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <net/if.h>
#include <string>
#include <vector>

namespace tevrin {

namespace {

// Must stay below 1000: the hang-up loop turns it into the nanosecond field of a timespec, and
// nanosleep refuses a full second or more there.
constexpr int PollIntervalMs = 50;

std::vector<std::string> encodeNames(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& n : names) {
        out.push_back(QFile::encodeName(n).toStdString());
    }
    return out;
}

// Uses the monotonic clock, so that setting the system time during a hang-up neither shortens nor
// stretches the wait. Only differences between two results mean anything.
std::int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

QString unreadableStateText()
{
    return QStringLiteral("The connection's state cannot be read");
}

} // namespace

LinuxDialUpConnection::LinuxDialUpConnection(const LinuxDialUpConfig& config)
    : pppdSearchDirs_(config.pppdSearchDirs), versionTimeoutMs_(config.versionTimeoutMs),
      links_(QFile::encodeName(config.classNetDir).toStdString()),
      owner_(encodeNames(config.pidFileDirs), QFile::encodeName(config.procDir).toStdString(),
             encodeNames(config.ownerNames)),
      text_(errorText(StateNoConnection))
{
}

bool LinuxDialUpConnection::rasInstalled()
{
    return !findPppd(pppdSearchDirs_).isEmpty();
}

void LinuxDialUpConnection::probePppd()
{
    if (probed_) {
        return;
    }
    // Set before the search, so that a missing pppd or one whose version can't be learnt is not
    // tried again by later calls.
    probed_ = true;
    const QString path = findPppd(pppdSearchDirs_);
    if (!path.isEmpty()) {
        pppdVersion_ = pppdVersion(path, versionTimeoutMs_);
    }
}

QString LinuxDialUpConnection::DUNInfo()
{
    probePppd();
    return pppdVersion_.isEmpty() ? QStringLiteral("pppd") : QStringLiteral("pppd ") + pppdVersion_;
}

QString LinuxDialUpConnection::DUNVersion()
{
    return kernelDescription();
}

void LinuxDialUpConnection::refreshConnections()
{
    // A failed listing gives handle 0, the same as a listing without PPP links; readStatus then
    // answers for it without touching the table.
    current_ = links_.scan() == 0 ? links_.firstPppLink() : 0;
}

void LinuxDialUpConnection::setGone()
{
    code_ = StateNoConnection;
    text_ = errorText(StateNoConnection);
}

// Leaves the same code as setGone, so only the text tells an unreadable state from a missing link.
void LinuxDialUpConnection::setFailure(int err)
{
    code_ = StateNoConnection;
    text_ = err == ENOMEM ? failureText(8) : unreadableStateText();
}

void LinuxDialUpConnection::readStatus(std::uint32_t handle)
{
    if (handle == 0) {
        setGone();
        return;
    }
    // Listing again tells a link that has gone from one that is down, on
    // sysfs and on a plain folder alike.
    if (const int err = links_.scan(); err != 0) {
        setFailure(err);
        return;
    }
    std::uint64_t flags = 0;
    if (const int err = links_.readPppAttr(handle, NetLinkTable::Attr::Flags, flags); err != 0) {
        // The link can vanish between the listing and this read, which makes it gone rather than
        // unreadable.
        if (err == ENODEV || err == ENOENT) {
            setGone();
        } else {
            setFailure(err);
        }
        return;
    }
    // carrier can't be read while the link is down (EINVAL): that is no
    // carrier, not a failure.
    std::uint64_t carrier = 0;
    const int carrierErr = links_.readPppAttr(handle, NetLinkTable::Attr::Carrier, carrier);
    if (carrierErr == ENODEV) {
        setGone();
        return;
    }
    // The link counts as connected only when its up flag is set and carrier was read as 1. Flags
    // of 0x1091 with carrier 1 give connected; 0x1090, or a carrier that couldn't be read, gives
    // disconnected.
    const bool online = (flags & IFF_UP) != 0 && carrierErr == 0 && carrier == 1;
    code_ = online ? StateConnected : StateDisconnected;
    text_ = tevrin::stateText(code_); // the free function, not the getter
}

QString LinuxDialUpConnection::describeFailure(const char* link, const PppdOwner::Verdict& verdict,
                                               const std::vector<std::string>& pidFileDirs)
{
    const QString name = QFile::decodeName(link);
    if (verdict.outcome == PppdOwner::Outcome::NotAllowed) {
        return QStringLiteral("%1 not hung up: its pppd, pid %2 in %3, may not be signalled by "
                              "this user")
            .arg(name)
            .arg(verdict.pid)
            .arg(QFile::decodeName(verdict.pidFile.c_str()));
    }
    QString why;
    if (verdict.outcome == PppdOwner::Outcome::NoPidFile) {
        QStringList dirs;
        for (const std::string& d : pidFileDirs) {
            dirs << QFile::decodeName(d.c_str());
        }
        why = QStringLiteral("no pid file in %1 names it").arg(dirs.join(QStringLiteral(", ")));
    } else {
        why = QFile::decodeName(verdict.reasons.c_str());
    }
    // Both values go into one arg call, so a percent sign and digit inside the name are not taken
    // for a placeholder.
    return QStringLiteral("no process shown to own %1 (%2)").arg(name, why);
}

void LinuxDialUpConnection::hangUp(std::uint32_t handle, int timeoutMs, bool /*reportStates*/)
{
    const std::int64_t start = nowMs();
    // The results of an earlier hang-up are cleared first, since the loop can return without
    // writing them again.
    hangUpOutcome_ = PppdOwner::Outcome::NoPidFile;
    hangUpFailure_.clear();
    char name[NetLinkTable::NameSize];
    // The order matters: the name is looked up in the fresh listing and is filled in only when
    // this ends up true.
    const bool listed = handle != 0 && links_.scan() == 0 && links_.pppLinkName(handle, name);
    PppdOwner::Verdict verdict;
    if (listed) {
        verdict = owner_.terminateOwner(name);
        hangUpOutcome_ = verdict.outcome;
    }
    // The status is read before the time is checked, so even a timeout of 0 gets one reading. With
    // 120 ms, readings fall at about 0, 50, 100 and 150 ms, and the last one ends the wait because
    // 150 exceeds 120.
    for (;;) {
        readStatus(handle);
        if (code_ == StateDisconnected || code_ == StateNoConnection) {
            return;
        }
        if (nowMs() - start > timeoutMs) {
            break;
        }
        const timespec pause{0, PollIntervalMs * 1'000'000L};
        nanosleep(&pause, nullptr);
    }
    // Nothing was signalled and the name was never filled in, so there is nothing to describe.
    if (!listed) {
        return;
    }
    hangUpFailure_ =
        verdict.outcome == PppdOwner::Outcome::Signalled
            ? QStringLiteral("%1 still up %2 ms after pppd, pid %3 in %4, was asked to end")
                  .arg(QFile::decodeName(name))
                  .arg(timeoutMs)
                  .arg(verdict.pid)
                  .arg(QFile::decodeName(verdict.pidFile.c_str()))
            : describeFailure(name, verdict, owner_.pidFileDirs());
}

} // namespace tevrin
