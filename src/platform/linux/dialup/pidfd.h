#pragma once

#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <cerrno>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// pidfds by system call: glibc 2.36's <sys/pidfd.h> lacks C++ linkage.
namespace tevrin {

// A descriptor that stays bound to this process even after its pid is reused;
// ENOSYS before Linux 5.3.
inline SysResult<UniqueFd> pidfdOpen(pid_t pid)
{
    UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!fd.valid())
        return SysError{errno};
    return SysResult<UniqueFd>(std::move(fd));
}

// ESRCH once the process has ended.
inline SysResult<void> pidfdSendSignal(int pidfd, int sig)
{
    return sysResult(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0);
}

} // namespace tevrin
