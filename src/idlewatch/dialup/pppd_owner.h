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
// with SIGTERM, as pppd expects to be stopped. The files tried, in order:
// <ifname>.pid in each folder (pppd's pppN.pid, named after the interface),
// then every ppp-<linkname>.pid whose second line names the interface. A pid
// file can outlive its pppd and its pid be taken by another process, so a
// pid is only signalled while it is a live process (not a zombie) whose name
// is one of the owner names; the process is pinned with a pidfd first, so a
// pid that is reused meanwhile is not hit either.
class PppdOwner {
public:
    enum class Outcome {
        Signalled,
        NoPidFile,  // no pid file names the link
        NotRunning, // the pid files name no live process
        NotOwner,   // the process is not one of the owner names
        NotAllowed, // the process is not ours to signal
    };

    PppdOwner(std::vector<std::string> pidFileDirs, std::string procDir,
              std::vector<std::string> ownerNames);

    Outcome terminateOwner(const char* interfaceName) const;

private:
    std::vector<pid_t> candidates(const std::string& interfaceName) const;
    Outcome signalIfOwner(pid_t pid) const;

    std::vector<std::string> pidFileDirs_;
    std::string procDir_;
    std::vector<std::string> ownerNames_;
};

} // namespace tevrin
