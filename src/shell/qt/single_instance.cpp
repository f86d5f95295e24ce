#include "shell/qt/single_instance.h"

#include "platform/linux/store/settings_paths.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(instanceLog, "tevrin.instance", QtInfoMsg)

namespace tevrin {

namespace {

QString notUsing(const QByteArray& path, const QString& why)
{
    return QStringLiteral("Not using %1: %2").arg(QFile::decodeName(path), why);
}

// Empty when the folder is a real folder (not a link), this user's own, and
// has none of the `closed` mode bits; otherwise why it is not used.
QString refusal(const QByteArray& path, mode_t closed)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return notUsing(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return notUsing(path, QStringLiteral("it is a link"));
    if (!S_ISDIR(st.st_mode))
        return notUsing(path, QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        return notUsing(path,
                        QStringLiteral("it belongs to user %1, not to this user").arg(st.st_uid));
    if ((st.st_mode & closed) != 0)
        return notUsing(path, QStringLiteral("it is open to other users"));
    return {};
}

// Makes the folder (0700) unless it is there, then checks it.
QString madeRefusal(const QByteArray& path, mode_t closed)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return notUsing(path, QString::fromLocal8Bit(std::strerror(errno)));
    return refusal(path, closed);
}

// The first 16 hex digits of the machine's id, or empty.
QByteArray machineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray id = file.read(32);
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    return id.size() == 32 ? id.left(16) : QByteArray();
}

} // namespace

SingleInstance::LockFolder SingleInstance::lockFolder(const QByteArray& runtimeDir,
                                                      const QString& cacheHome,
                                                      const QByteArray& machine)
{
    LockFolder folder;
    // Relative paths in the XDG variables are to be ignored.
    if (runtimeDir.startsWith('/')) {
        const QString why = refusal(runtimeDir, 077);
        if (why.isEmpty()) {
            folder.path = QFile::decodeName(runtimeDir);
            return folder;
        }
        folder.refusals << why;
    }
    if (!cacheHome.startsWith(QLatin1Char('/')))
        return folder;

    // The cache home is made when missing, as the XDG rules have it; the
    // folders above it are not.
    const QByteArray cache = QFile::encodeName(cacheHome);
    ::mkdir(cache.constData(), 0700);
    // The program's folder may be open to reading, not to writing: whoever
    // could write there could put a folder of their own in place of ours.
    const QByteArray ours = cache + "/tevrin";
    const QByteArray run = ours + "/run" + (machine.isEmpty() ? QByteArray() : "-" + machine);
    for (const auto& [path, closed] : {std::pair{ours, mode_t{022}}, std::pair{run, mode_t{077}}}) {
        const QString why = madeRefusal(path, closed);
        if (!why.isEmpty()) {
            folder.refusals << why;
            return folder;
        }
    }
    folder.path = QFile::decodeName(run);
    return folder;
}

SingleInstance::LockFolder SingleInstance::defaultLockFolder()
{
    return lockFolder(qgetenv("XDG_RUNTIME_DIR"), cacheHome(), machineId());
}

SingleInstance::Result SingleInstance::acquire(const QString& lockDir)
{
    const LockFolder folder = lockDir.isEmpty() ? defaultLockFolder() : LockFolder{lockDir, {}};
    const Result result = take(folder.path);
    // A later copy leaves silently: the running one has said it.
    if (result != Result::AlreadyRunning) {
        for (const QString& why : folder.refusals)
            qCWarning(instanceLog).noquote() << why;
    }
    return result;
}

SingleInstance::Result SingleInstance::take(const QString& dir)
{
    if (dir.isEmpty())
        return Result::Unavailable;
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
