#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tevrin {

// What a pppd pid file says: the pid on its first line and, in a link pid
// file, the interface on its second (empty when there is no second line).
struct PidFileInfo {
    pid_t pid = 0;
    std::string interfaceName;
};

// Accepts only a plain decimal pid above 1: pid 1 and the values kill()
// treats as groups must never be signalled because of a file's content.
std::optional<PidFileInfo> parsePidFile(std::string_view text);

// The name (comm) and state letter of a process, from /proc/<pid>/stat.
struct ProcessStat {
    std::string comm;
    char state = '?';
};
std::optional<ProcessStat> parseProcStat(std::string_view text, pid_t pid);

// Finds the pppd that owns a link through its pid files and asks it to end
// with SIGTERM, as pppd expects to be stopped. Pid files can be stale, shared
// between network namespaces (they share /run) or planted, so a pid is only
// signalled when the process is shown to own the link:
// - a pid file names it for this interface: ppp-<linkname>.pid with the
//   interface on its second line first, then <ifname>.pid with that second
//   line, then <ifname>.pid with the pid alone (pppd's pppN.pid);
// - no pid file names it for another interface;
// - it is a live process (not a zombie) whose name is one of the owner names;
// - it lives in our network namespace (a PPP link never leaves the namespace
//   of the pppd that made it), when that can be read.
// The process is pinned with a pidfd before it is looked at, so a pid that
// is reused meanwhile is not hit either.
class PppdOwner {
public:
    enum class Outcome {
        Signalled,
        NoPidFile,      // no pid file names the link
        NotRunning,     // the pid files name no live process
        NotOwner,       // the process is not one of the owner names
        NotAllowed,     // the process is not ours to signal
        OtherNamespace, // the process lives in another network namespace
        OtherLink,      // another pid file names the process for another link
    };

    // What a hang-up found: the outcome for the best-ranked pid file, and
    // every pid file tried with why its process was passed over.
    struct Verdict {
        Outcome outcome = Outcome::NoPidFile;
        pid_t pid = 0;       // the process signalled, or the best-ranked one
        std::string pidFile; // where that pid came from
        std::string reasons; // "pid 123 in /run/ppp0.pid: not running; ..."
    };

    PppdOwner(std::vector<std::string> pidFileDirs, std::string procDir,
              std::vector<std::string> ownerNames);

    Verdict terminateOwner(const char* interfaceName) const;

    const std::vector<std::string>& pidFileDirs() const { return pidFileDirs_; }

private:
    struct Claim {
        pid_t pid = 0;
        std::string interfaceName; // the link the file names
        std::string path;
        int rank = 0; // for a candidate: lower is surer
    };
    std::vector<Claim> readClaims(const std::string& interfaceName) const;
    Outcome signalIfOwner(pid_t pid, std::string& why) const;

    std::vector<std::string> pidFileDirs_;
    std::string procDir_;
    std::vector<std::string> ownerNames_;
};

} // namespace tevrin
