/*
 * Finds the current network link, reports its state as a code with a text, and hangs it up. The
 * links come from a table that may be shared with the statistics; refreshConnections picks the
 * current one, and its handle is what readStatus and hangUp work on. A hang-up asks the link's
 * owner first and turns to pppd if that does not work out, then polls readStatus until the link is
 * down, gone or out of time. The search for pppd is set up in the constructor and collected by the
 * first DUNInfo.
 */
#include "platform/linux/dialup/linux_dialup_connection.h"

#include "core/dialup/state_texts.h"
#include "platform/linux/dialup/pppd_probe.h"
#include "qt/qt_utf8.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <net/if.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tevrin {

namespace {

constexpr int PollIntervalMs = 50;

// Converts to the file system's encoding once, so that PppdOwner gets plain byte strings for its
// paths and process names.
std::vector<std::string> encodeNames(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& n : names)
        out.push_back(QFile::encodeName(n).toStdString());
    return out;
}

constexpr std::string_view UnreadableStateText = "The connection's state cannot be read";

} // namespace

LinuxDialUpConnection::LinuxDialUpConnection(const LinuxDialUpConfig& config, LinkOwner* owner,
                                             std::shared_ptr<NetLinkTable> links)
    : pppdSearchDirs_(config.pppdSearchDirs), versionTimeoutMs_(config.versionTimeoutMs),
      clock_(config.clock), sleep_(config.sleep),
      links_(links != nullptr ? std::move(links) : sharedLinkTable(config)),
      owner_(encodeNames(config.pidFileDirs), QFile::encodeName(config.procDir).toStdString(),
             encodeNames(config.ownerNames)),
      linkOwner_(owner), text_(errorText(StateNoConnection))
{
    // Deferred, that is done at the first ask, when no thread can be started.
    pppdProbe_ = std::async(std::launch::async | std::launch::deferred,
                            [dirs = pppdSearchDirs_, timeoutMs = versionTimeoutMs_] {
                                // Works on copies of the folders and the time limit, because it
                                // may run on another thread while the constructor is still busy.
                                PppdFound found;
                                found.path = findPppd(dirs);
                                if (!found.path.isEmpty())
                                    found.version = installedPppdVersion(found.path, timeoutMs);
                                return found;
                            });
}

bool LinuxDialUpConnection::rasInstalled()
{
    // Searches afresh instead of waiting for the probe, which may also be held up by the version
    // query.
    return !findPppd(pppdSearchDirs_).isEmpty() || (linkOwner_ != nullptr && linkOwner_->present());
}

void LinuxDialUpConnection::probePppd()
{
    if (probed_)
        return;
    // Set before get(), which a future allows only once: should it throw, a later call does not
    // ask the spent future again. get() waits for the probe, or runs it here if it was deferred.
    probed_ = true;
    PppdFound found = pppdProbe_.get();
    pppdPath_ = std::move(found.path);
    pppdVersion_ = std::move(found.version);
}

std::string LinuxDialUpConnection::DUNInfo()
{
    probePppd();
    QStringList found;
    if (!pppdPath_.isEmpty()) {
        found.append(pppdVersion_.isEmpty() ? QStringLiteral("pppd")
                                            : QStringLiteral("pppd ") + pppdVersion_);
    }
    if (linkOwner_ != nullptr && linkOwner_->present())
        found.append(toQString(linkOwner_->description()));
    // With neither pppd nor an owner found the text is still "pppd", so it is not empty.
    return found.isEmpty() ? std::string("pppd") : toUtf8String(found.join(QStringLiteral(", ")));
}

std::string LinuxDialUpConnection::DUNVersion()
{
    return toUtf8String(kernelDescription());
}

void LinuxDialUpConnection::refreshConnections()
{
    const bool scanned = links_->scan().ok();
    // Handle 0 means no link. A failed scan gives it too, so that a link from an earlier refresh
    // does not stay current.
    current_ = scanned ? links_->firstLink() : 0;
    // The kernel's messages are what a status read would take in again; the
    // read that follows at once uses what this refresh learnt.
    justTakenIn_ = scanned && links_->source() != NetLinkTable::Source::Folder;
}

void LinuxDialUpConnection::setGone()
{
    code_ = StateNoConnection;
    assignStateText(text_, StateNoConnection);
}

// The code is the same as for a link that has gone; only the text tells that the state could not
// be read.
void LinuxDialUpConnection::setFailure(int err)
{
    code_ = StateNoConnection;
    if (err == ENOMEM)
        text_ = failureText(8);
    else
        text_.assign(UnreadableStateText);
}

// Scans before reading, except right after a refresh that took in the kernel's messages. That
// exemption is used up by one read, so the repeated reads in hangUp see new states.
void LinuxDialUpConnection::readStatus(std::uint32_t handle)
{
    if (handle == 0) {
        // Dropped here too, or a later read of a real handle could skip its scan on the strength
        // of an old refresh.
        justTakenIn_ = false;
        setGone();
        return;
    }
    // Listing again tells a link that has gone from one that is down, on
    // sysfs and on a plain folder alike.
    if (const SysResult<void> scanned =
            std::exchange(justTakenIn_, false) ? SysResult<void>() : links_->scan();
        !scanned) {
        setFailure(scanned.error());
        return;
    }
    // carrier can't be read while the link is down: that is no carrier, not
    // a failure.
    const SysResult<NetLinkTable::LinkState> state = links_->readLinkState(handle);
    if (!state) {
        // The link can vanish between the scan and this read, which counts as gone and not as a
        // failure.
        if (state.error() == ENODEV || state.error() == ENOENT)
            setGone();
        else
            setFailure(state.error());
        return;
    }
    // Both are needed: the interface up and a carrier of 1. A carrier without a value counts as 0,
    // so such a link reads as disconnected.
    const bool online =
        (state.value().flags & IFF_UP) != 0 && state.value().carrier.value_or(0) == 1;
    // Only these two lines set these two states, so a state read again keeps
    // its text.
    if (const std::uint16_t code = online ? StateConnected : StateDisconnected; code != code_) {
        code_ = code;
        assignStateText(text_, code_);
    }
}

// Chooses who is asked to end the link and returns the way taken. The verdict is filled in on the
// pppd way alone; for the others it stays as the caller made it.
LinuxDialUpConnection::HangUpWay LinuxDialUpConnection::startHangUp(std::uint32_t handle,
                                                                    int timeoutMs, const char* name,
                                                                    PppdOwner::Verdict& verdict)
{
    // The owner's own way first: ending its pppd would make it count a
    // failure and maybe dial again.
    bool refused = false;
    if (linkOwner_ != nullptr && linkOwner_->claim(name) == LinkOwner::Claim::Owned) {
        if (linkOwner_->endLink(name, timeoutMs))
            return HangUpWay::Owner;
        // A refusal does not end the attempt: a ppp link still goes on to its pppd below.
        refused = true;
        hangUpFailure_ =
            toUtf8String(QStringLiteral("%1 did not end the connection of %2")
                             .arg(toQString(linkOwner_->description()), QFile::decodeName(name)));
    }
    if (links_->kindOf(handle) == LinkKind::Ppp) {
        // The verdict goes back to hangUp, which needs its pid and pid file for the message after
        // the wait. The way is Pppd even if no process was signalled, so the polling still takes
        // place.
        verdict = owner_.terminateOwner(name);
        hangUpOutcome_ = verdict.outcome;
        return HangUpWay::Pppd;
    }
    // A raw-IP modem link has no pppd to end.
    hangUpFailure_ = toUtf8String(
        QStringLiteral("%1 not hung up: %2, and a mobile broadband link has no pppd to end")
            .arg(QFile::decodeName(name),
                 refused ? toQString(linkOwner_->description()) +
                               QStringLiteral(" did not end its connection")
                         : QStringLiteral("no NetworkManager connection owns it")));
    return HangUpWay::None;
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
    // Names the folders searched, as in "no pid file in /run, /var/run names it"; other outcomes
    // bring their own reasons.
    if (verdict.outcome == PppdOwner::Outcome::NoPidFile) {
        QStringList dirs;
        for (const std::string& d : pidFileDirs)
            dirs << QFile::decodeName(d.c_str());
        why = QStringLiteral("no pid file in %1 names it").arg(dirs.join(QStringLiteral(", ")));
    } else {
        why = QFile::decodeName(verdict.reasons.c_str());
    }
    return QStringLiteral("no process shown to own %1 (%2)").arg(name, why);
}

QString LinuxDialUpConnection::describeStillUp(const char* link, int timeoutMs,
                                               const PppdOwner::Verdict& verdict) const
{
    const QString name = QFile::decodeName(link);
    // Tested before the verdict, which says nothing about the link when the owner was the one
    // asked.
    if (hangUpWay_ == HangUpWay::Owner) {
        return QStringLiteral("%1 still up %2 ms after %3 was asked to end its connection")
            .arg(name)
            .arg(timeoutMs)
            .arg(toQString(linkOwner_->description()));
    }
    if (verdict.outcome == PppdOwner::Outcome::Signalled) {
        return QStringLiteral("%1 still up %2 ms after pppd, pid %3 in %4, was asked to end")
            .arg(name)
            .arg(timeoutMs)
            .arg(verdict.pid)
            .arg(QFile::decodeName(verdict.pidFile.c_str()));
    }
    return describeFailure(link, verdict, owner_.pidFileDirs());
}

void LinuxDialUpConnection::hangUp(std::uint32_t handle, int timeoutMs, bool /*reportStates*/)
{
    // Taken before anyone is asked, so the time the request itself takes counts towards timeoutMs.
    const std::int64_t start = clock_();
    hangUpOutcome_ = PppdOwner::Outcome::NoPidFile;
    hangUpFailure_.clear();
    hangUpWay_ = HangUpWay::None;
    char name[NetLinkTable::NameSize];
    // The name is filled in only when all three steps succeed, so later uses of it depend on this
    // flag.
    const bool listed = handle != 0 && links_->scan() && links_->linkName(handle, name);
    PppdOwner::Verdict verdict;
    if (listed) {
        hangUpWay_ = startHangUp(handle, timeoutMs, name, verdict);
        if (hangUpWay_ == HangUpWay::None) {
            // Leaves the code and text up to date for the caller, as the polling below would have
            // done.
            readStatus(handle);
            return; // nothing was asked to end, so nothing will
        }
    }
    for (;;) {
        readStatus(handle);
        // The state is read before the time is judged, so a link that went down during the last
        // pause still counts as hung up. With a limit of 3000 ms, a round at exactly 3000 has 0
        // left and goes on; one at 3001 is the last.
        const std::int64_t left = timeoutMs - (clock_() - start);
        if (code_ == StateDisconnected || code_ == StateNoConnection)
            return;
        if (left < 0)
            break;
        // The owner gets no longer than the time left: 20 ms left passes 20 instead of 50, and 0
        // left passes 1.
        if (hangUpWay_ == HangUpWay::Owner &&
            linkOwner_->linkEnded(
                static_cast<int>(std::clamp<std::int64_t>(left, 1, PollIntervalMs)))) {
            readStatus(handle);
            return;
        }
        sleep_(PollIntervalMs);
    }
    // No name was read, so there is no link a message could speak of.
    if (!listed)
        return;
    // Kept after what the owner would not do, if anything.
    const std::string stillUp = toUtf8String(describeStillUp(name, timeoutMs, verdict));
    // If the owner refused and pppd did not bring the link down either, both texts stand, parted
    // by a semicolon.
    hangUpFailure_ = hangUpFailure_.empty() ? stillUp : hangUpFailure_ + "; " + stillUp;
}

} // namespace tevrin
