/*
 * Tests how a pppd is found and how its version is learnt, either by running it with --version or
 * by searching its file for a plugin path. FakePppd supplies small shell scripts for the first
 * way, and files of hand-made bytes serve the second. The last tests go through
 * LinuxDialUpConnection, which takes its search folders and time-out from the config and turns the
 * result into its installed and version texts. Answers that can't be had come back as empty
 * strings, so a missing, silent or hanging pppd is not an error.
 */
#include "block_guard.h"
#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/pppd_probe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tevrin {
namespace {

// A folder with a pppd of our own: a script that answers --version.
class FakePppd {
public:
    explicit FakePppd(const QString& body, const QString& name = QStringLiteral("pppd"))
    {
        EXPECT_TRUE(dir_.isValid());
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // Closed before anyone runs it: the text must be flushed to disk, and Linux refuses to
        // execute a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString dir() const { return dir_.path(); }
    QString path() const { return dir_.filePath(QStringLiteral("pppd")); }

private:
    QTemporaryDir dir_;
};

// The version is the word after the first whole word "version", on either output stream and
// whatever the exit status. In "subversion 1.0; --version 2.4.8 version 9" the first hit is inside
// a longer word and is passed over, the dashes of the second don't count as part of the word, and
// so 2.4.8 is taken.
TEST(PppdProbe, VersionFromWhatPppdPrints)
{
    const struct {
        const char* name;
        const char* script;
        const char* version;
    } cases[] = {
        {"on stdout, as 2.4.9 does", "echo \"pppd version 2.4.9\"", "2.4.9"},
        {"on stderr, as older ones do", "echo \"pppd version 2.4.5\" >&2; exit 1", "2.4.5"},
        {"only for --version", "[ \"$1\" = --version ] && echo \"pppd version 2.5.0\"", "2.5.0"},
        {"across lines and tabs", "printf 'pppd\\tversion\\n  2.4.7\\n'", "2.4.7"},
        {"the first whole word only", "echo \"subversion 1.0; --version 2.4.8 version 9\"",
         "2.4.8"},
        {"version last", "echo \"pppd version\"", ""},
        {"no version in the output", "echo \"pppd: unrecognized option\"", ""},
        {"no output", "exit 0", ""},
        {"a pppd that hangs", "exec sleep 60", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakePppd pppd(QString::fromLatin1(c.script));
        // The 300 ms bound the case that sleeps for 60 seconds; it must give an empty version
        // rather than hold up the caller.
        EXPECT_EQ(pppdVersion(pppd.path(), 300).toStdString(), c.version);
    }
    EXPECT_EQ(pppdVersion(QStringLiteral("/nonexistent/pppd"), 300), QString());
}

// The whole literal, NULs and all.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's own closing NUL, which is left out. Without the explicit size,
    // QByteArray would stop at the first NUL inside the text.
    return QByteArray(text, N - 1);
}

// A version is what stands between "/pppd/" and the next NUL, provided it looks like one: "2.4.9"
// does, while "plugins", "249", "2.4.9/x" and a lone dot do not. The search goes on after a
// refused candidate, so "/pppd/." followed by "/pppd/2.4.8" gives 2.4.8.
TEST(PppdProbe, VersionFromTheBinaryWithoutRunningIt)
{
    const struct {
        const char* name;
        // The first row's literal is split after \x7f because the E that follows is a hex digit
        // and would be read as part of the escape.
        QByteArray content;
        const char* version;
    } cases[] = {
        {"the plugin folder",
         bytes("\x7f"
               "ELF\0pppd version %s\0/usr/lib/pppd/2.4.9\0x"),
         "2.4.9"},
        {"another prefix", bytes("a\0/opt/lib/pppd/2.5.0\0"), "2.5.0"},
        {"a folder that is no version", bytes("\0/usr/lib/pppd/plugins\0"), ""},
        {"not ended by a NUL", bytes("\0/usr/lib/pppd/2.4.9/x\0"), ""},
        {"no dot", bytes("\0/usr/lib/pppd/249\0"), ""},
        {"the first version-like one", bytes("/pppd/.\0/pppd/2.4.8\0/pppd/2.4.9\0"), "2.4.8"},
        {"nothing", QByteArray(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pppd"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // Readable, not executable: as Debian's pppd is to most users.
        f.setPermissions(QFile::ReadOwner | QFile::ReadOther);
        EXPECT_EQ(pppdVersionFromBinary(path).toStdString(), c.version);
        // Without an execute bit not even root can run the file, so this answer has to come from
        // its bytes as well.
        EXPECT_EQ(installedPppdVersion(path, 300).toStdString(), c.version);
    }
    EXPECT_EQ(pppdVersionFromBinary(QStringLiteral("/nonexistent/pppd")), QString());
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here. Both ways
// of asking must give up with an empty version, for the FIFO as for the folder.
TEST(PppdProbe, AFifoOrFolderNamedPppdIsNotWaitedOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const test::BlockGuard guard;
    for (const QString& path : {fifo, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(pppdVersionFromBinary(path), QString());
        EXPECT_EQ(installedPppdVersion(path, 300), QString());
    }
}

// The installed pppd's file must name the version it prints.
TEST(PppdProbe, TheInstalledPppdNamesItsVersion)
{
    const QString path = findPppd({QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // The printed version is needed for the comparison, so a pppd that is absent or that this user
    // can't execute skips the test.
    if (path.isEmpty() || access(QFile::encodeName(path).constData(), X_OK) != 0)
        GTEST_SKIP() << "needs a pppd we may run (Debian's ppp, as root)";
    const QString printed = pppdVersion(path, 2000);
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_EQ(pppdVersionFromBinary(path), printed);
}

TEST(PppdProbe, FindsTheFirstPppdThatIsAFile)
{
    const FakePppd first(QStringLiteral("exit 0"));
    const FakePppd second(QStringLiteral("exit 0"));
    QTemporaryDir empty;
    QTemporaryDir withFolder;
    QDir(withFolder.path()).mkdir(QStringLiteral("pppd"));

    // The second pppd is listed ahead of the first, so the result shows that the order of the list
    // decides. The folder named pppd comes earlier still and is passed over.
    EXPECT_EQ(findPppd({empty.path(), withFolder.path(), second.dir(), first.dir()}),
              second.path());
    EXPECT_EQ(findPppd({first.dir(), second.dir()}), first.path());
    EXPECT_EQ(findPppd({empty.path(), withFolder.path()}), QString());
    EXPECT_EQ(findPppd({}), QString());
}

// The empty entry between the two colons is dropped. /usr/sbin is already in PATH and keeps its
// place there, so only /sbin is added at the end.
TEST(PppdProbe, DefaultSearchTakesPathThenSbin)
{
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", "/opt/a:/usr/sbin::/opt/b");
    const QStringList dirs = defaultPppdSearchDirs();
    // Restored before the check, because other tests in this process run scripts that look up
    // their programs through PATH.
    qputenv("PATH", saved);
    EXPECT_EQ(dirs, (QStringList{QStringLiteral("/opt/a"), QStringLiteral("/usr/sbin"),
                                 QStringLiteral("/opt/b"), QStringLiteral("/sbin")}));
}

TEST(LinuxConnectionInfo, InstalledAndVersionTexts)
{
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    // The expected text is built from uname, since DUNVersion reports the kernel and not the pppd;
    // it is the same in all three cases.
    const std::string kernel = std::string(u.sysname) + ' ' + u.release;

    const FakePppd withVersion(QStringLiteral("echo \"pppd version 2.4.9\""));
    const FakePppd silent(QStringLiteral("exit 0"));
    QTemporaryDir none;
    const struct {
        const char* name;
        QString dir;
        bool installed;
        const char* info;
    } cases[] = {
        {"pppd with a version", withVersion.dir(), true, "pppd 2.4.9"},
        {"pppd without one", silent.dir(), true, "pppd"},
        {"no pppd", none.path(), false, "pppd"},
    };
    // DUNInfo gives "pppd" both for a silent pppd and for none at all, so rasInstalled is what
    // tells those two apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxDialUpConfig config;
        config.pppdSearchDirs = {c.dir};
        config.versionTimeoutMs = 2000;
        LinuxDialUpConnection conn(config);
        EXPECT_EQ(conn.rasInstalled(), c.installed);
        EXPECT_EQ(conn.DUNInfo(), c.info);
        EXPECT_EQ(conn.DUNVersion(), kernel);
    }
}

TEST(LinuxConnectionInfo, PppdIsAskedOnceAndAheadOfTheFirstQuestion)
{
    QTemporaryDir dir;
    const QString counter = dir.filePath(QStringLiteral("runs"));
    // The script appends a line to the counter at each run, before it prints the version. The file
    // can therefore exist while the version is still on its way, and the first DUNInfo has to wait
    // for it.
    const FakePppd pppd(
        QStringLiteral("echo run >> '%1'; echo \"pppd version 2.4.9\"").arg(counter));
    LinuxDialUpConfig config;
    config.pppdSearchDirs = {pppd.dir()};
    LinuxDialUpConnection conn(config);
    // Learnt on a thread of its own from the start, before anybody asks.
    const QDeadlineTimer deadline(10000);
    // Nothing has been asked of the connection yet, so the file can only come from the run the
    // constructor started. Ten seconds leave room for a slow machine.
    while (!QFile::exists(counter) && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_TRUE(QFile::exists(counter));
    EXPECT_EQ(conn.DUNInfo(), std::string("pppd 2.4.9"));
    EXPECT_EQ(conn.DUNInfo(), std::string("pppd 2.4.9"));
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    // A single line after two questions shows that the version was kept from the first run.
    EXPECT_EQ(runs.readAll(), QByteArray("run\n"));
}

} // namespace
} // namespace tevrin
