/*
 * Tests hanging up a link: the owning process is looked for through pid files, sent a signal, and
 * the link is polled until it is down or gone or the time-out has passed. A sleeping child process
 * stands in for pppd, and ownerNames makes the connection accept its name. The link has ifindex 9
 * throughout. In the table test its folder goes when the child ends, so a signal that arrives
 * shows as state 601. What a hang-up did is read afterwards from lastHangUpOutcome, stateCode and
 * hangUpFailure.
 */
#include "block_guard.h"
#include "child_process.h"
#include "link_owned_by_child.h"
#include "net_fixture.h"
#include "platform/linux/dialup/linux_dialup_connection.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tevrin {
namespace {

using test::link;
using test::LinkOwnedByChild;
using test::NetFixture;
using test::SleepingChild;
using Outcome = PppdOwner::Outcome;

// The pid files come from a function because the pids are known only once both processes run.
struct HangUpCase {
    const char* name;
    const char* interfaceName;
    // Writes the pid files into the two pid folders, given the child's pid
    // and that of a decoy that does not own the link.
    std::function<void(const QString& dir1, const QString& dir2, pid_t pid, pid_t decoy)> pidFiles;
    // The process names that count as a pppd in this row.
    QStringList ownerNames;
    Outcome outcome;
    // What the hang-up says it could not do; %1 and %2 stand for the folders,
    // %3 for the child's pid.
    const char* failure;
};

// The text is written as given, line ends included: the pid on the first line and, in some rows,
// the interface on the second.
void writePidFile(const QString& dir, const char* name, const QString& text)
{
    NetFixture::writeFile(dir + QLatin1Char('/') + QLatin1String(name), text);
}

// A failed ASSERT leaves only this helper, so the calling row goes on, though the test is marked
// as failed.
void plantFifo(const QString& dir, const char* name)
{
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + QLatin1String(name));
    ASSERT_EQ(mkfifo(path.constData(), 0600), 0);
}

constexpr const char* NoPidFileNamesIt =
    "no process shown to own ppp0 (no pid file in %1, %2 names it)";

// A file named after the interface counts with the pid alone. One with another name, such as
// ppp-dsl.pid, counts only if its second line names the interface. A second line outweighs the
// file name, both for and against a process. The rows then check that the process found is alive,
// has an accepted name and is not claimed for another link.
TEST(LinuxHangUp, SignalsTheOwnerFoundThroughItsPidFile)
{
    const QStringList sleepOnly = {QStringLiteral("sleep")};
    const HangUpCase cases[] = {
        {"pppN.pid with the pid alone", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"pppN.pid with the interface line", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\nppp0\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"a renamed link's own pid file", "isp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             writePidFile(d, "isp0.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"a link pid file naming the interface", "isp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             // The file name says nothing about isp0; only the second line ties the pid to it.
             writePidFile(d, "ppp-provider.pid", QStringLiteral("%1\nisp0\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"a pid file in the second folder", "ppp0",
         [](const QString&, const QString& d2, pid_t pid, pid_t) {
             writePidFile(d2, "ppp-dsl.pid", QStringLiteral("%1\nppp0\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"a stale pid file first, then the live one", "ppp0",
         [](const QString& d, const QString& d2, pid_t pid, pid_t) {
             // 4194304 is 2^22, the highest limit Linux allows for pids, and pids stay below the
             // limit, so no process can have this one. A dead candidate must not end the search.
             writePidFile(d, "ppp0.pid", QStringLiteral("4194304\n"));
             writePidFile(d2, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"pppN.pid names a decoy, a link pid file the owner", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t decoy) {
             // The decoy is a sleep process too, so the name check cannot tell it from the owner.
             // The file that names the interface has to win over the one that only bears its name.
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(decoy));
             writePidFile(d, "ppp-dsl.pid", QStringLiteral("%1\nppp0\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"pppN.pid with the interface line before one without", "ppp0",
         [](const QString& d, const QString& d2, pid_t pid, pid_t decoy) {
             // The same preference across folders: the interface line counts for more than coming
             // from the first folder.
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(decoy));
             writePidFile(d2, "ppp0.pid", QStringLiteral("%1\nppp0\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"a FIFO for a pid file, then the owner's", "ppp0",
         [](const QString& d, const QString& d2, pid_t pid, pid_t) {
             // Both FIFOs must be passed over without waiting for a writer, and the search must go
             // on to the second folder.
             plantFifo(d, "ppp-dsl.pid");
             plantFifo(d, "ppp0.pid");
             writePidFile(d2, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::Signalled, nullptr},
        {"no pid file", "ppp0", [](const QString&, const QString&, pid_t, pid_t) {}, sleepOnly,
         Outcome::NoPidFile, NoPidFileNamesIt},
        {"only FIFOs", "ppp0",
         [](const QString& d, const QString&, pid_t, pid_t) {
             plantFifo(d, "ppp0.pid");
             plantFifo(d, "ppp-dsl.pid");
         },
         sleepOnly, Outcome::NoPidFile, NoPidFileNamesIt},
        {"a link pid file without the interface line", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             // Nothing here ties the pid to ppp0, so the live process is left alone.
             writePidFile(d, "ppp-provider.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::NoPidFile, NoPidFileNamesIt},
        {"a link pid file naming another interface", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             writePidFile(d, "ppp-provider.pid", QStringLiteral("%1\nppp1\n").arg(pid));
         },
         sleepOnly, Outcome::NoPidFile, NoPidFileNamesIt},
        {"pppN.pid naming another interface", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             // The second line contradicts the file name, and the line is believed.
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\nppp3\n").arg(pid));
         },
         sleepOnly, Outcome::NoPidFile, NoPidFileNamesIt},
        {"pid 1", "ppp0",
         [](const QString& d, const QString&, pid_t, pid_t) {
             // Pid 1 is the system's init process. The file is treated as if it named nobody,
             // hence NoPidFile and not NotOwner.
             writePidFile(d, "ppp0.pid", QStringLiteral("1\n"));
         },
         sleepOnly, Outcome::NoPidFile, NoPidFileNamesIt},
        {"a pid that is not alive", "ppp0",
         [](const QString& d, const QString&, pid_t, pid_t) {
             writePidFile(d, "ppp0.pid", QStringLiteral("4194304\n"));
         },
         sleepOnly, Outcome::NotRunning,
         "no process shown to own ppp0 (pid 4194304 in %1/ppp0.pid: not running)"},
        {"a process that is not a pppd",
         "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             // The child is alive, but this row accepts only the name pppd.
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
         },
         {QStringLiteral("pppd")},
         Outcome::NotOwner,
         "no process shown to own ppp0 (pid %3 in %1/ppp0.pid: \"sleep\" is no pppd)"},
        {"another link's pid file names the same pid", "ppp0",
         [](const QString& d, const QString& d2, pid_t pid, pid_t) {
             // Two links claim one process, so it is not shown to own ppp0 and must not be
             // signalled. Here the other claim rests on the file name alone, in the row below on
             // the interface line.
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
             writePidFile(d2, "ppp1.pid", QStringLiteral("%1\n").arg(pid));
         },
         sleepOnly, Outcome::OtherLink,
         "no process shown to own ppp0 (pid %3 in %1/ppp0.pid: named for ppp1 by %2/ppp1.pid)"},
        {"a link pid file names the same pid for another interface", "ppp0",
         [](const QString& d, const QString&, pid_t pid, pid_t) {
             writePidFile(d, "ppp0.pid", QStringLiteral("%1\n").arg(pid));
             writePidFile(d, "ppp-other.pid", QStringLiteral("%1\nppp1\n").arg(pid));
         },
         sleepOnly, Outcome::OtherLink,
         "no process shown to own ppp0 (pid %3 in %1/ppp0.pid: named for ppp1 by "
         "%1/ppp-other.pid)"},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetFixture net;
        const QString dir1 = net.root() + QStringLiteral("/run");
        const QString dir2 = net.root() + QStringLiteral("/run/pppd");
        // dir2 lies inside dir1, so this one call makes both.
        QDir().mkpath(dir2);
        // Takes the default ifindex 9, the handle given to hangUp below. From here on the variable
        // hides the link() helper in this loop.
        LinkOwnedByChild link(net, QString::fromLatin1(c.interfaceName));
        SleepingChild decoy;
        c.pidFiles(dir1, dir2, link.pid(), decoy.pid());

        LinuxDialUpConfig config;
        config.classNetDir = net.classNet();
        config.pidFileDirs = {dir1, dir2};
        config.ownerNames = c.ownerNames;
        LinuxDialUpConnection conn(config);
        const bool signalled = c.outcome == Outcome::Signalled;
        // A hang-up that reaches the child returns once the link is gone; the
        // long time-out only bounds a failure. One that cannot reach it runs
        // into its short time-out.
        {
            const test::BlockGuard guard;
            conn.hangUp(9, signalled ? 30'000 : 100, true);
        }

        EXPECT_EQ(conn.lastHangUpOutcome(), c.outcome);
        EXPECT_EQ(conn.stateCode(), signalled ? 601 : 8192);
        // A null failure becomes an empty string, so the rows that signal the owner expect no
        // failure text.
        QString failure = QString::fromUtf8(c.failure);
        // replace() does nothing when a marker is absent, as %2 and %3 are in some rows, and fills
        // in a marker that occurs twice.
        failure.replace(QStringLiteral("%1"), dir1)
            .replace(QStringLiteral("%2"), dir2)
            .replace(QStringLiteral("%3"), QString::number(link.pid()));
        EXPECT_EQ(conn.hangUpFailure(), failure.toStdString());
        EXPECT_TRUE(decoy.running()) << "the decoy was signalled";
        // Sends SIGKILL only to a child that nothing has ended yet as far as the test knows; one
        // already ended by the hang-up keeps its SIGTERM status. The signal in the status
        // therefore tells who ended the child.
        const int status = link.endAndStatus();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signalled ? SIGTERM : SIGKILL);
    }
}

// ppp0 as ifindex 9, up unless the flags say otherwise.
void addPpp0(NetFixture& net, unsigned flags = 0x1091)
{
    NetFixture::Link l = link("ppp0", 9);
    l.flags = flags;
    net.add(l);
}

// A zombie still has its pid and kill() on it succeeds, so the pid's existence alone does not show
// a running process.
TEST(LinuxHangUp, AZombieIsNotSignalled)
{
    NetFixture net;
    addPpp0(net);
    SleepingChild child;
    NetFixture::writeFile(net.root() + QStringLiteral("/ppp0.pid"),
                          QStringLiteral("%1\n").arg(child.pid()));
    child.signal(SIGKILL);
    // SIGKILL takes effect a little later; without this wait the hang-up might still meet a live
    // child.
    child.waitUntilZombie();

    LinuxDialUpConfig config = net.config();
    // With the name accepted, the outcome cannot come from the name check.
    config.ownerNames = {QStringLiteral("sleep")};
    LinuxDialUpConnection conn(config);
    // This link is not tied to the child and stays up, so a longer time-out would only be waited
    // out.
    conn.hangUp(9, 0, true);
    EXPECT_EQ(conn.lastHangUpOutcome(), Outcome::NotRunning);
    // Also reaps the child, which had to stay unreaped until here to be a zombie.
    EXPECT_EQ(WTERMSIG(child.wait()), SIGKILL);
}

// The flags lack the up bit from the start, so the first look at the link has to end the hang-up.
TEST(LinuxHangUp, ReturnsAtOnceWhenTheLineIsDown)
{
    NetFixture net;
    addPpp0(net, 0x1090);
    LinuxDialUpConnection conn(net.config());
    // Were it to wait for the time-out, the test would run into ctest's.
    conn.hangUp(9, 3'600'000, true);
    EXPECT_EQ(conn.stateCode(), 8193);
}

TEST(LinuxHangUp, GivesUpAfterTheTimeOut)
{
    NetFixture net;
    addPpp0(net);
    LinuxDialUpConnection conn(net.config());

    // The configuration's own clock is left as it is, so this measures a real wait, on a clock
    // that never runs backwards.
    const auto start = std::chrono::steady_clock::now();
    conn.hangUp(9, 120, true);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(conn.stateCode(), 8192);
    // It must have polled for more than the time-out, not given up early.
    EXPECT_GT(waited, std::chrono::milliseconds(120));
}

// The poll runs on the clock and pause it is given: its time-out passes
// without a real wait, and a line that goes down ends it at the next look.
TEST(LinuxHangUp, PollsOnTheClockItIsGiven)
{
    const struct {
        const char* name;
        int timeoutMs;
        int downAfterPauses; // -1: the line stays up
        // A pause is 50 ms and the poll gives up only once more than the time-out has passed. For
        // 3000 ms, 60 pauses make exactly 3000, which is not yet more, so a 61st follows. For 0 ms
        // the first look sees 0 passed, so there is still one pause.
        int pauses;
        std::uint16_t code;
        bool gaveUp;
    } cases[] = {
        {"the full time-out", 3000, -1, 61, 8192, true},
        {"a time-out shorter than a pause", 30, -1, 1, 8192, true},
        {"no time at all", 0, -1, 1, 8192, true},
        {"down after ten pauses", 3000, 10, 10, 8193, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetFixture net;
        net.add(link("ppp0", 9));
        // An arbitrary start: only differences between two readings may matter.
        std::int64_t now = 1'000'000;
        std::vector<int> pauses;
        LinuxDialUpConfig config = net.config();
        config.clock = [&now] { return now; };
        // Moving the clock on is what lets the time-out pass; with a clock that stood still the
        // poll would not end while the line is up.
        config.sleep = [&](int ms) {
            pauses.push_back(ms);
            now += ms;
            // The line goes down within the pause, so the very next look sees it. -1 matches no
            // number of pauses.
            if (static_cast<int>(pauses.size()) == c.downAfterPauses)
                net.setFlags(QStringLiteral("ppp0"), 0x1090);
        };
        LinuxDialUpConnection conn(config);

        conn.hangUp(9, c.timeoutMs, true);
        EXPECT_EQ(conn.stateCode(), c.code);
        // Each pause is the full 50 ms, even where the time-out is only 30.
        EXPECT_EQ(pauses, std::vector<int>(static_cast<std::size_t>(c.pauses), 50));
        // No pid file names the link, and the failure says so once the time is up.
        const QString failure =
            QStringLiteral("no process shown to own ppp0 (no pid file in %1 names it)")
                .arg(net.root());
        // A line that went down leaves no failure text, although no owner was found for it either.
        EXPECT_EQ(conn.hangUpFailure(), c.gaveUp ? failure.toStdString() : std::string());
    }
}

} // namespace
} // namespace tevrin
