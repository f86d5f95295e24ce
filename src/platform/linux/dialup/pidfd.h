#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// pidfds by system call: glibc 2.36's <sys/pidfd.h> lacks C++ linkage.
namespace tevrin {

// A descriptor that stays bound to this process even after its pid is reused;
// -1 with errno set (ENOSYS before Linux 5.3).
inline int pidfdOpen(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// 0, or -1 with errno set (ESRCH once the process has ended).
inline int pidfdSendSignal(int pidfd, int sig)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

} // namespace tevrin
