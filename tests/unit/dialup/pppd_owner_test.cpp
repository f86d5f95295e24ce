/*
 * Tests the pieces used to find and signal a link's pppd: reading a pid file, reading a process's
 * stat line, pinning a process with a pidfd, and the verdict of terminateOwner. The two parsers
 * are fed plain strings from tables, so they need no process. The pidfd and owner tests use a real
 * sleeping child, and the last one forks a second process that gives up root before it tries the
 * signal.
 */
#include "child_process.h"
#include "platform/linux/dialup/pidfd.h"
#include "platform/linux/dialup/pppd_owner.h"

#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tevrin {
namespace {

// To kill(), zero and negative numbers mean process groups or every process, and 1 is init, so
// none of them may come out of a pid file. The upper end is the largest pid_t: 2147483647 passes,
// 2147483648 does not. Trailing blanks and a carriage return are dropped, but a leading blank,
// sign or empty line refuses the file.
TEST(PidFile, OnlyAPlainPidAboveOneIsTaken)
{
    const struct {
        const char* text;
        std::optional<pid_t> pid;
        const char* interfaceName;
    } cases[] = {
        {"1234\n", 1234, ""},
        {"1234", 1234, ""},
        {"1234\nppp0\n", 1234, "ppp0"},
        {"1234 \r\nisp0 \r\n", 1234, "isp0"},
        {"2\n", 2, ""},
        {"2147483647\n", 2147483647, ""},
        {"1\n", std::nullopt, ""},
        {"0\n", std::nullopt, ""},
        {"-1\n", std::nullopt, ""},
        {"-1234\n", std::nullopt, ""},
        {"+1234\n", std::nullopt, ""},
        {" 1234\n", std::nullopt, ""},
        {"2147483648\n", std::nullopt, ""},
        {"99999999999999999999\n", std::nullopt, ""},
        {"12ab\n", std::nullopt, ""},
        {"\n1234\n", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // PrintToString escapes line breaks, so the trace shows the exact text on one line.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const auto info = parsePidFile(c.text);
        ASSERT_EQ(info.has_value(), c.pid.has_value());
        if (info) {
            EXPECT_EQ(info->pid, *c.pid);
            EXPECT_EQ(info->interfaceName, c.interfaceName);
        }
    }
}

// A process name may itself hold blanks and parentheses, so it runs to the last closing one: "77
// (my (odd) name) R 1 2 3" gives "my (odd) name" and state R. A line for another pid is refused,
// as 4321 is when 4322 was asked for. The '?' states are placeholders and are not compared.
TEST(ProcStat, NameAndStateOfTheRightProcess)
{
    const struct {
        const char* text;
        pid_t pid;
        std::optional<std::string> comm;
        char state;
    } cases[] = {
        {"4321 (pppd) S 1 4321 4321 0 -1 4194560", 4321, "pppd", 'S'},
        {"4321 (pppd) Z 1 4321", 4321, "pppd", 'Z'},
        {"77 (my (odd) name) R 1 2 3", 77, "my (odd) name", 'R'},
        {"77 (a b) D 1", 77, "a b", 'D'},
        {"4321 (pppd) S 1", 4322, std::nullopt, '?'},
        {"4321 pppd S 1", 4321, std::nullopt, '?'},
        {"4321 (pppd)", 4321, std::nullopt, '?'},
        {"", 1, std::nullopt, '?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stat = parseProcStat(c.text, c.pid);
        ASSERT_EQ(stat.has_value(), c.comm.has_value());
        if (stat) {
            EXPECT_EQ(stat->comm, *c.comm);
            EXPECT_EQ(stat->state, c.state);
        }
    }
}

// The pidfd calls give the errno of their own failure.
TEST(Pidfd, FailuresCarryTheirErrno)
{
    const SysResult<UniqueFd> noPid = pidfdOpen(-1);
    EXPECT_FALSE(noPid);
    EXPECT_EQ(noPid.error(), EINVAL);

    const SysResult<void> noFd = pidfdSendSignal(-1, 0);
    EXPECT_FALSE(noFd);
    EXPECT_EQ(noFd.error(), EBADF);

    test::SleepingChild child;
    SysResult<UniqueFd> pinned = pidfdOpen(child.pid());
    ASSERT_TRUE(pinned) << "errno " << pinned.error();
    // Signal 0 delivers nothing; it only checks that the process can be signalled.
    EXPECT_TRUE(pidfdSendSignal(pinned.value().get(), 0));
    child.signal(SIGKILL);
    // The child has to be reaped first: an ended process still waiting for its parent accepts
    // signals, and ESRCH comes only afterwards.
    child.wait();
    const SysResult<void> ended = pidfdSendSignal(pinned.value().get(), 0);
    EXPECT_FALSE(ended);
    EXPECT_EQ(ended.error(), ESRCH);
}

// Another user's process is not ours to signal: the outcome comes from the
// refused signal's own errno (EPERM), and the process lives on.
TEST(PppdOwner, AnotherUsersProcessIsNotAllowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string run = dir.path().toStdString();
    // QTemporaryDir makes a folder only its owner may enter, so the unprivileged process could not
    // read the pid file without this.
    ASSERT_EQ(chmod(run.c_str(), 0755), 0);
    test::SleepingChild child; // root's
    const std::string pidFile = run + "/ppp0.pid";
    // The temporary stream closes at the end of this statement, so the pid is in the file before
    // the fork.
    std::ofstream(pidFile) << child.pid() << '\n';
    ASSERT_EQ(chmod(pidFile.c_str(), 0644), 0);

    const pid_t tester = fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        constexpr uid_t Nobody = 65534;
        // The group goes first: once the user is no longer root, the group can't be changed.
        if (setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
            _exit(100);
        const PppdOwner owner({run}, "/proc", {"sleep"});
        const PppdOwner::Verdict v = owner.terminateOwner("ppp0");
        // The verdict travels back as the exit status. _exit ends the forked copy at once, without
        // running its copies of the parent's destructors or going on with the test run.
        _exit(v.pid == child.pid() ? static_cast<int>(v.outcome) : 101);
    }
    int status = 0;
    while (waitpid(tester, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PppdOwner::Outcome::NotAllowed))
        << "100: could not become nobody; 101: another pid was tried";
    EXPECT_TRUE(child.running());
}

} // namespace
} // namespace tevrin
