/*
 * Decides whether this process is the first by taking an advisory lock on a file. acquire picks
 * the folder, opens or creates the file and tries flock without waiting; on success the descriptor
 * moves into fd_, which must stay open for the lock to hold.
 */
#include "app/single_instance.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tevrin {

namespace {

// A folder is usable for the lock when it is a real folder (not a link), ours,
// and closed to others.
bool privateFolderOk(const QByteArray& path)
{
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString SingleInstance::defaultLockDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolderOk(runtime))
        return QFile::decodeName(runtime);

    const QByteArray fallback = "/tmp/tevrin-" + QByteArray::number(geteuid());
    // An existing folder is no failure yet: any user can create names in /tmp, so the check below
    // decides whether it may be used.
    if (mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return privateFolderOk(fallback) ? QFile::decodeName(fallback) : QString();
}

SingleInstance::Result SingleInstance::acquire(const QString& lockDir)
{
    const QString dir = lockDir.isEmpty() ? defaultLockDir() : lockDir;
    if (dir.isEmpty())
        return Result::Unavailable;
    // Set before the lock is tried, so dir() also names the folder after AlreadyRunning.
    dir_ = dir;
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/GarrundTevrin.lock"));
    UniqueFd fd(open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Result::Unavailable;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Result::AlreadyRunning : Result::Unavailable;
    fd_ = std::move(fd);
    return Result::Acquired;
}

} // namespace tevrin
