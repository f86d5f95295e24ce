/*
 * Turns pid files into a checked SIGTERM for the process that runs a given interface. Candidate
 * pids are gathered from the configured folders, files named after the interface coming before
 * those that name it inside. Each candidate is then checked against its process's stat file and
 * signalled only if it is alive and bears an accepted name. The search ends at the first signal
 * delivered. The two parsers refuse malformed text by returning no value, which drops that pid
 * file or counts the process as not running.
 */
#include "idlewatch/dialup/pppd_owner.h"

#include "idlewatch/dialup/pidfd.h"
#include "idlewatch/dialup/sysfs_attr.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace tevrin {

namespace {

constexpr std::size_t PidFileMax = 256;

// Cuts the first line off the text and leaves the remainder in the argument, so calling it again
// gives the next line. "1234\nppp0\n" yields "1234" and leaves "ppp0\n". Without the npos test, nl
// + 1 would wrap to 0 and hand the same last line out again.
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
    if (sysfs::readFile(path.c_str(), text, sizeof text) < 0) {
        return std::nullopt;
    }
    return parsePidFile(text);
}

} // namespace

std::optional<PidFileInfo> parsePidFile(std::string_view text)
{
    std::string_view pidLine = firstLine(text);
    // Only trailing blanks and carriage returns are dropped; a leading blank fails the digit test
    // below.
    while (!pidLine.empty() && (pidLine.back() == ' ' || pidLine.back() == '\r')) {
        pidLine.remove_suffix(1);
    }
    // The digit test comes before from_chars because that would accept a minus sign, and negative
    // pids address process groups.
    if (pidLine.empty() ||
        !std::all_of(pidLine.begin(), pidLine.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long pid = 0;
    const auto [end, ec] = std::from_chars(pidLine.data(), pidLine.data() + pidLine.size(), pid);
    // A number too long for long long is reported through ec; the INT_MAX bound then keeps the
    // cast to pid_t from changing the value.
    if (ec != std::errc() || end != pidLine.data() + pidLine.size() || pid <= 1 || pid > INT_MAX) {
        return std::nullopt;
    }
    PidFileInfo info;
    info.pid = static_cast<pid_t>(pid);
    std::string_view ifLine = firstLine(text);
    while (!ifLine.empty() && (ifLine.back() == ' ' || ifLine.back() == '\r')) {
        ifLine.remove_suffix(1);
    }
    info.interfaceName = std::string(ifLine);
    return info;
}

// In "1234 (my (x) d) S" the opening is found at 4 and the last ')' at 14, so the name is the 8
// characters from 6, "my (x) d", and the state is the character at 16. An empty name is accepted,
// but text that ends before the state letter is not.
std::optional<ProcessStat> parseProcStat(std::string_view text, pid_t pid)
{
    // "1234 (name) S ...": the name may hold blanks and parentheses itself,
    // so it ends at the last ')'.
    const std::size_t open = text.find(" (");
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2 ||
        close + 2 >= text.size() || text[close + 1] != ' ') {
        return std::nullopt;
    }
    long long statPid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + open, statPid);
    if (ec != std::errc() || end != text.data() + open || statPid != pid) {
        return std::nullopt;
    }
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

// Returns pids in the order they should be tried. The first pass accepts a file without an
// interface line, since its file name already names the interface; the second has only that line
// to go by and needs an exact match. A pid found by both passes is listed twice.
std::vector<pid_t> PppdOwner::candidates(const std::string& interfaceName) const
{
    std::vector<pid_t> pids;
    for (const std::string& dir : pidFileDirs_) {
        const auto info = readPidFile(dir + '/' + interfaceName + ".pid");
        if (info && (info->interfaceName.empty() || info->interfaceName == interfaceName)) {
            pids.push_back(info->pid);
        }
    }
    for (const std::string& dir : pidFileDirs_) {
        DIR* d = opendir(dir.c_str());
        if (d == nullptr) {
            continue;
        }
        std::vector<std::string> names;
        while (const dirent* e = readdir(d)) {
            const std::string_view name = e->d_name;
            // More than 8 characters means at least one between prefix and suffix: "ppp-a.pid"
            // passes, "ppp-.pid" does not.
            if (name.size() > 8 && name.substr(0, 4) == "ppp-" &&
                name.substr(name.size() - 4) == ".pid") {
                names.emplace_back(name);
            }
        }
        closedir(d);
        // readdir gives no particular order; sorting makes the order of attempts repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const auto info = readPidFile(dir + '/' + name);
            if (info && info->interfaceName == interfaceName) {
                pids.push_back(info->pid);
            }
        }
    }
    return pids;
}

PppdOwner::Outcome PppdOwner::signalIfOwner(pid_t pid) const
{
    // Pin the process before looking at it, so the signal cannot reach a
    // process that takes over the pid after the checks.
    const int pidfd = pidfdOpen(pid);
    // ENOSYS means the kernel has no pidfds; the checks then go on with a negative descriptor and
    // the signal is sent with kill.
    if (pidfd < 0 && errno != ENOSYS) {
        return Outcome::NotRunning;
    }
    const auto closePidfd = [pidfd] {
        if (pidfd >= 0) {
            close(pidfd);
        }
    };

    char text[1024];
    const std::string statPath = procDir_ + '/' + std::to_string(pid) + "/stat";
    const auto stat = sysfs::readFile(statPath.c_str(), text, sizeof text) >= 0
                          ? parseProcStat(text, pid)
                          : std::nullopt;
    // A zombie still has a stat file and accepts signals without effect, so it would otherwise be
    // reported as signalled.
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x') {
        closePidfd();
        return Outcome::NotRunning;
    }
    // The comparison is exact, and Linux cuts a process's comm to 15 characters, so a longer owner
    // name never matches.
    if (std::find(ownerNames_.begin(), ownerNames_.end(), stat->comm) == ownerNames_.end()) {
        closePidfd();
        return Outcome::NotOwner;
    }
    const int rc = pidfd >= 0 ? pidfdSendSignal(pidfd, SIGTERM) : kill(pid, SIGTERM);
    // Saved before the descriptor is closed, because close may overwrite errno.
    const int err = errno;
    closePidfd();
    if (rc == 0) {
        return Outcome::Signalled;
    }
    return err == EPERM ? Outcome::NotAllowed : Outcome::NotRunning;
}

// Without a delivered signal the result is that of the last pid tried, and NoPidFile remains only
// when there were no candidates. A stale pid followed by a live pppd gives NotRunning, then
// Signalled.
PppdOwner::Outcome PppdOwner::terminateOwner(const char* interfaceName) const
{
    const std::vector<pid_t> pids = candidates(interfaceName);
    Outcome outcome = Outcome::NoPidFile;
    for (const pid_t pid : pids) {
        outcome = signalIfOwner(pid);
        if (outcome == Outcome::Signalled) {
            break;
        }
    }
    return outcome;
}

} // namespace tevrin
