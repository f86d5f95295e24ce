#include "platform/linux/dialup/pppd_probe.h"

#include "core/ports/clock.h"
#include "platform/linux/dialup/pidfd.h"
#include "platform/linux/dialup/sysfs_attr.h"
#include "platform/linux/posix/unique_fd.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tevrin {

namespace {

// Runs the program with its stdout and stderr in one pipe and returns what it
// wrote (at most a few KB) before it ended or the time ran out; a program that
// is still running then is killed. Empty when it could not be started.
QByteArray runCaptured(const QString& program, const char* arg, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(program);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
    char* const argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset(); // else the read end never sees the end of the output
    if (rc != 0)
        return {};

    QByteArray output;
    const std::int64_t deadline = systemMonotonicMs() + timeoutMs;
    SysResult<UniqueFd> opened = pidfdOpen(pid);
    UniqueFd pidfd = opened ? std::move(opened.value()) : UniqueFd();
    const bool pinned = pidfd.valid();
    bool exited = false;
    bool eof = false;
    while (!(eof && (exited || !pinned))) {
        const std::int64_t left = deadline - systemMonotonicMs();
        if (left <= 0)
            break;
        pollfd fds[2] = {{eof ? -1 : readEnd.get(), POLLIN, 0},
                         {exited ? -1 : pidfd.get(), POLLIN, 0}};
        const int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            char buf[1024];
            const ssize_t got = read(readEnd.get(), buf, sizeof buf);
            if (got > 0 && output.size() < 4096)
                output.append(buf, static_cast<qsizetype>(got));
            else if (got == 0 || (got < 0 && errno != EINTR))
                eof = true;
        }
        if (fds[1].revents != 0)
            exited = true;
    }
    readEnd.reset();
    pidfd.reset();

    int status = 0;
    pid_t reaped = waitpid(pid, &status, WNOHANG);
    // Without pidfds (kernels before 5.3) the end of the output is all we
    // could wait on; give the program the rest of the time to exit.
    while (reaped == 0 && !pinned && systemMonotonicMs() < deadline) {
        systemSleepMs(10);
        reaped = waitpid(pid, &status, WNOHANG);
    }
    if (reaped == 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {};
    }
    return output;
}

} // namespace

QStringList defaultPppdSearchDirs()
{
    QStringList dirs;
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray& dir : path.split(':'))
        if (!dir.isEmpty())
            dirs.append(QFile::decodeName(dir));
    for (const QString& sbin : {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
        if (!dirs.contains(sbin))
            dirs.append(sbin);
    return dirs;
}

QString findPppd(const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QString candidate = dir + QStringLiteral("/pppd");
        struct stat st {};
        if (stat(QFile::encodeName(candidate).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
    }
    return {};
}

QString pppdVersion(const QString& pppdPath, int timeoutMs)
{
    const QString output = QString::fromLocal8Bit(runCaptured(pppdPath, "--version", timeoutMs));
    // The word after the first whole word "version" ("pppd version 2.4.9").
    const QString words = output.simplified(); // every run of white space one blank
    const QList<QStringView> list = QStringView(words).split(QLatin1Char(' '));
    const QLatin1StringView version("version");
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        const QStringView w = list[i];
        if (!w.endsWith(version))
            continue;
        const qsizetype before = w.size() - version.size() - 1;
        if (before < 0 || !(w[before].isLetterOrNumber() || w[before] == QLatin1Char('_')))
            return list[i + 1].toString();
    }
    return {};
}

QString pppdVersionFromBinary(const QString& pppdPath)
{
    // pppd is some hundred KB; anything far larger is not a pppd.
    constexpr qint64 MaxSize = 16 * 1024 * 1024;
    // A FIFO planted as pppd would block a plain open, and its read, forever.
    SysResult<UniqueFd> fd = sysfs::openRegular(QFile::encodeName(pppdPath).constData());
    if (!fd)
        return {};
    QFile file;
    if (!file.open(fd.value().get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    fd.value().release(); // the file closes it now
    if (file.size() > MaxSize)
        return {};
    const QByteArray data = file.read(MaxSize);
    const std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
    // A NUL-ended string ".../pppd/<digits and dots>", such as the plugin folder.
    constexpr std::string_view marker = "/pppd/";
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        std::size_t end = begin;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        const std::string_view version = text.substr(begin, end - begin);
        if (end < text.size() && text[end] == '\0' && version.size() >= 3 &&
            version.front() != '.' && version.back() != '.' &&
            version.find('.') != std::string_view::npos)
            return QString::fromLatin1(version.data(), static_cast<qsizetype>(version.size()));
    }
    return {};
}

QString installedPppdVersion(const QString& pppdPath, int timeoutMs)
{
    QString version = pppdVersionFromBinary(pppdPath);
    if (version.isEmpty() && access(QFile::encodeName(pppdPath).constData(), X_OK) == 0)
        version = pppdVersion(pppdPath, timeoutMs);
    return version;
}

QString kernelDescription()
{
    utsname u{};
    if (uname(&u) != 0)
        return QStringLiteral("Linux");
    return QString::fromLocal8Bit(u.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(u.release);
}

} // namespace tevrin
