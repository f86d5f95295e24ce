#pragma once

#include "platform/linux/dialup/pidfd.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tevrin::test {

// A `sleep 60` the test starts, standing in for a pppd; killed and reaped at
// the end of the test at the latest. wait() may run on another thread.
class SleepingChild {
public:
    SleepingChild()
    {
        char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
        EXPECT_EQ(posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ), 0);
        SysResult<UniqueFd> pinned = pidfdOpen(pid_);
        EXPECT_TRUE(pinned) << "errno " << pinned.error();
        pidfd_ = pinned ? pinned.value().release() : -1;
    }
    ~SleepingChild()
    {
        signal(SIGKILL);
        wait();
        close(pidfd_);
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return pid_; }

    // Through a pidfd, so a child that was reaped already is never mistaken
    // for a process that took over its pid.
    void signal(int sig) const { pidfdSendSignal(pidfd_, sig); }

    // Blocks until the child has ended; its wait status.
    int wait()
    {
        if (!reaped_) {
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
        }
        return status_;
    }
    // True until the child has ended (it is not reaped by asking).
    bool running() const
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Blocks until the child has ended but leaves it a zombie.
    void waitUntilZombie()
    {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
    }

private:
    pid_t pid_ = 0;
    int pidfd_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

} // namespace tevrin::test
