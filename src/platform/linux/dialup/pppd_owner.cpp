/*
 * Asks the process that pid files name as the owner of a network interface to end, once the claim
 * holds up against the other pid files and against procfs. terminateOwner() drives it:
 * readClaims() turns the pid files into ranked claims, those for the requested interface become
 * candidates, and signalIfOwner() examines the process behind a candidate and sends SIGTERM. Text
 * from pid files and stat files passes through two strict parsers, which give nothing rather than
 * a doubtful pid. No result is kept between calls, so each one reads the folders afresh.
 */
#include "platform/linux/dialup/pppd_owner.h"

#include "platform/linux/dialup/pidfd.h"
#include "platform/linux/dialup/sysfs_attr.h"
#include "platform/linux/posix/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace tevrin {

namespace {

constexpr std::size_t PidFileMax = 256;

// Cuts the first line off `rest` and returns it without its newline. When no newline is left, the
// whole text is the line and `rest` becomes empty, so a further call yields an empty line.
std::string_view firstLine(std::string_view& rest)
{
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return line;
}

std::optional<PidFileInfo> readPidFile(const std::string& path)
{
    char text[PidFileMax];
    if (!sysfs::readFile(path.c_str(), text, sizeof text))
        return std::nullopt;
    // The array converts to a string_view up to its first NUL, so the text must be NUL-terminated
    // here.
    return parsePidFile(text);
}

} // namespace

std::optional<PidFileInfo> parsePidFile(std::string_view text)
{
    std::string_view pidLine = firstLine(text);
    while (!pidLine.empty() && (pidLine.back() == ' ' || pidLine.back() == '\r'))
        pidLine.remove_suffix(1);
    // from_chars alone would accept a minus sign, and "-5" given to kill() would mean a process
    // group. A leading blank is refused as well; only trailing ones were trimmed.
    if (pidLine.empty() ||
        !std::all_of(pidLine.begin(), pidLine.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Wider than pid_t, so that 2147483648 is read as it stands and refused by the INT_MAX check
    // instead of wrapping into another pid.
    long long pid = 0;
    const auto [end, ec] = std::from_chars(pidLine.data(), pidLine.data() + pidLine.size(), pid);
    if (ec != std::errc() || end != pidLine.data() + pidLine.size() || pid <= 1 || pid > INT_MAX)
        return std::nullopt;
    PidFileInfo info;
    info.pid = static_cast<pid_t>(pid);
    std::string_view ifLine = firstLine(text);
    while (!ifLine.empty() && (ifLine.back() == ' ' || ifLine.back() == '\r'))
        ifLine.remove_suffix(1);
    info.interfaceName = std::string(ifLine);
    return info;
}

std::optional<ProcessStat> parseProcStat(std::string_view text, pid_t pid)
{
    // "1234 (name) S ...": the name may hold blanks and parentheses itself,
    // so it ends at the last ')'.
    const std::size_t open = text.find(" (");
    // With "1234 (a) b) S", open is 4 and close is 10, so the name is the 4 characters from 6, "a)
    // b", and the state is the 'S' at 12.
    const std::size_t close = text.rfind(')');
    // The length test comes before text[close + 1] is read, and also guarantees that the state
    // letter at close + 2 exists.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2 ||
        close + 2 >= text.size() || text[close + 1] != ' ')
        return std::nullopt;
    long long statPid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + open, statPid);
    if (ec != std::errc() || end != text.data() + open || statPid != pid)
        return std::nullopt;
    ProcessStat stat;
    stat.comm = std::string(text.substr(open + 2, close - open - 2));
    stat.state = text[close + 2];
    return stat;
}

PppdOwner::PppdOwner(std::vector<std::string> pidFileDirs, std::string procDir,
                     std::vector<std::string> ownerNames)
    : pidFileDirs_(std::move(pidFileDirs)), procDir_(std::move(procDir)),
      ownerNames_(std::move(ownerNames))
{
}

std::vector<PppdOwner::Claim> PppdOwner::readClaims(const std::string& interfaceName) const
{
    // Every pid file of every folder: pppd names a file after its interface
    // (pppN.pid) or its link (ppp-<linkname>.pid, the interface on line two).
    std::vector<Claim> claims;
    // A folder that can't be opened is skipped, so the others still count.
    for (const std::string& dir : pidFileDirs_) {
        DIR* d = opendir(dir.c_str());
        if (d == nullptr)
            continue;
        std::vector<std::string> names;
        while (const dirent* e = readdir(d)) {
            const std::string_view name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pid")
                names.emplace_back(name);
        }
        closedir(d);
        // readdir() gives no fixed order; sorting makes the choice between claims of equal rank
        // repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            Claim claim;
            claim.path = dir + '/' + name;
            const auto info = readPidFile(claim.path);
            if (!info)
                continue;
            claim.pid = info->pid;
            // "ppp-" and ".pid" take 8 characters, so a longer name has at least one character of
            // link name between them.
            const bool linkFile = name.size() > 8 && name.compare(0, 4, "ppp-") == 0;
            const std::string stem = name.substr(0, name.size() - 4);
            if (linkFile) {
                claim.interfaceName = info->interfaceName;
                claim.rank = 0;
            } else {
                claim.interfaceName = info->interfaceName.empty() ? stem : info->interfaceName;
                // Asked for ppp0, ppp0.pid ranks 1 with a second line and 2 without. A file with
                // another stem gets -1: never a candidate, but kept because it can show that a pid
                // belongs to another link.
                claim.rank = stem != interfaceName ? -1 : info->interfaceName.empty() ? 2 : 1;
            }
            // A link file without a second line names no interface and so claims nothing.
            if (!claim.interfaceName.empty())
                claims.push_back(std::move(claim));
        }
    }
    return claims;
}

namespace {

// The network namespace a process lives in ("net:[4026531840]"); empty when
// it can't be read (another user's process).
std::string netNamespace(const std::string& procDir, const std::string& process)
{
    const std::string path = procDir + '/' + process + "/ns/net";
    char target[64];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    // readlink() adds no NUL and cuts silently, so a result that fills the buffer may be
    // incomplete and counts as unreadable.
    return n > 0 && static_cast<std::size_t>(n) < sizeof target
               ? std::string(target, static_cast<std::size_t>(n))
               : std::string();
}

// True while a pinned process has not ended; without a pidfd, no proof either way.
bool stillRunning(int pidfd)
{
    if (pidfd < 0)
        return true;
    // A pidfd becomes readable when its process ends, so a poll with no wait that returns 0 means
    // it is still running.
    pollfd p{pidfd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

} // namespace

PppdOwner::Outcome PppdOwner::signalIfOwner(pid_t pid, std::string& why) const
{
    // Pin the process before looking at it, so the signal cannot reach a
    // process that takes over the pid after the checks.
    SysResult<UniqueFd> pinned = pidfdOpen(pid);
    // Only ENOSYS, a kernel without pidfds, lets the checks go on unpinned; then stillRunning()
    // has nothing to test and kill() is used below.
    if (!pinned && pinned.error() != ENOSYS) {
        why = "not running";
        return Outcome::NotRunning;
    }
    const UniqueFd pidfd = pinned ? std::move(pinned.value()) : UniqueFd();

    char text[1024];
    const std::string process = std::to_string(pid);
    const std::string statPath = procDir_ + '/' + process + "/stat";
    const auto stat = sysfs::readFile(statPath.c_str(), text, sizeof text)
                          ? parseProcStat(text, pid)
                          : std::nullopt;
    // Both this and the stat text must be read before stillRunning() is asked: a pinned process
    // still alive afterwards held the pid throughout the reads.
    const std::string theirs = netNamespace(procDir_, process);
    const std::string ours = netNamespace(procDir_, "self");
    // Had it ended meanwhile, what was read may be of a process that took the pid.
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x' ||
        !stillRunning(pidfd.get())) {
        why = "not running";
        return Outcome::NotRunning;
    }
    if (std::find(ownerNames_.begin(), ownerNames_.end(), stat->comm) == ownerNames_.end()) {
        why = "\"" + stat->comm + "\" is no pppd";
        return Outcome::NotOwner;
    }
    // An unreadable namespace on either side proves no difference, so the remaining evidence
    // decides.
    if (!theirs.empty() && !ours.empty() && theirs != ours) {
        why = "lives in another network namespace";
        return Outcome::OtherNamespace;
    }
    const SysResult<void> sent =
        pidfd.valid() ? pidfdSendSignal(pidfd.get(), SIGTERM) : sysResult(kill(pid, SIGTERM) == 0);
    if (sent)
        return Outcome::Signalled;
    const int err = sent.error();
    why = err == EPERM ? "may not be signalled by this user" : "not running";
    return err == EPERM ? Outcome::NotAllowed : Outcome::NotRunning;
}

PppdOwner::Verdict PppdOwner::terminateOwner(const char* interfaceName) const
{
    const std::vector<Claim> claims = readClaims(interfaceName);
    std::vector<const Claim*> candidates;
    for (const Claim& c : claims)
        if (c.rank >= 0 && c.interfaceName == interfaceName)
            candidates.push_back(&c);
    // Stable, so equal ranks keep the order of the folders, then of the file names.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Claim* a, const Claim* b) { return a->rank < b->rank; });

    Verdict verdict;
    std::vector<pid_t> tried;
    for (const Claim* c : candidates) {
        // A pid named by several files is tried once, under its best-ranked file.
        if (std::find(tried.begin(), tried.end(), c->pid) != tried.end())
            continue;
        tried.push_back(c->pid);
        std::string why;
        Outcome outcome = Outcome::Signalled;
        // Searches all claims, not just the candidates: if pid 500 is named for ppp0 in one file
        // and for ppp1 in another, it is left alone.
        const auto other = std::find_if(claims.begin(), claims.end(), [&](const Claim& o) {
            return o.pid == c->pid && o.interfaceName != interfaceName;
        });
        if (other != claims.end()) {
            why = "named for " + other->interfaceName + " by " + other->path;
            outcome = Outcome::OtherLink;
        } else {
            outcome = signalIfOwner(c->pid, why);
        }
        // The first pid tried sets the verdict, and a later one replaces it only when it ends the
        // search. If the first is not running and the second is signalled, the verdict names the
        // second while `reasons` still tells of the first.
        if (tried.size() == 1 || outcome == Outcome::Signalled || outcome == Outcome::NotAllowed) {
            verdict.outcome = outcome;
            verdict.pid = c->pid;
            verdict.pidFile = c->path;
        }
        if (outcome == Outcome::Signalled || outcome == Outcome::NotAllowed)
            break;
        if (!verdict.reasons.empty())
            verdict.reasons += "; ";
        verdict.reasons += "pid " + std::to_string(c->pid) + " in " + c->path + ": " + why;
    }
    return verdict;
}

} // namespace tevrin
