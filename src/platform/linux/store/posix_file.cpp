#include "platform/linux/store/posix_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin {

SysResult<void> makeFolders(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return SysError{ENOENT};
    // Walk from the top so each missing component is made with our mode.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i != native.size() && native.at(i) != '/')
            continue;
        const QByteArray part = native.left(i);
        if (::mkdir(part.constData(), mode) == 0) {
            // A folder we make gets our mode, not what the umask leaves of it.
            ::chmod(part.constData(), mode);
        } else if (errno != EEXIST) {
            return SysError{errno};
        }
    }
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return SysError{errno};
    if (!S_ISDIR(st.st_mode))
        return SysError{ENOTDIR};
    return {};
}

SysResult<UniqueFd> openFolder(const QString& path)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return SysError{errno};
    return fd;
}

SysResult<QByteArray> readAll(int fd)
{
    QByteArray out;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return SysError{errno};
        }
        if (n == 0)
            return out;
        out.append(buffer, n);
    }
}

SysResult<void> writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return SysError{errno};
        }
        p += n;
        left -= n;
    }
    return {};
}

SysResult<UniqueFd> openRegularAt(int folderFd, const QByteArray& name, int flags, bool create,
                                  mode_t mode, struct stat* opened)
{
    struct stat own {};
    struct stat& st = opened ? *opened : own;
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A few rounds, for a file that is replaced between the look and the open.
    for (int round = 0; round < 3; ++round) {
        struct stat seen {};
        if (::fstatat(folderFd, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create)
                return SysError{errno};
            UniqueFd fd(::openat(folderFd, name.constData(), flags | O_CREAT | O_EXCL, mode));
            if (fd.valid()) {
                if (opened && ::fstat(fd.get(), opened) != 0)
                    return SysError{errno};
                return fd;
            }
            if (errno != EEXIST)
                return SysError{errno};
            continue;
        }
        if (!S_ISREG(seen.st_mode))
            break;
        UniqueFd fd(::openat(folderFd, name.constData(), flags));
        if (!fd.valid()) {
            if (errno == ENOENT && create)
                continue;
            return SysError{errno};
        }
        if (::fstat(fd.get(), &st) != 0)
            return SysError{errno};
        if (S_ISREG(st.st_mode) && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino)
            return fd;
    }
    return SysError{ELOOP};
}

namespace {

// Makes the file anew; whatever stands under its name is removed unopened.
SysResult<UniqueFd> createFresh(int folderFd, const QByteArray& name, mode_t mode)
{
    for (int round = 0; round < 3; ++round) {
        UniqueFd fd(::openat(folderFd, name.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid())
            return fd;
        if (errno != EEXIST)
            return SysError{errno};
        if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
            return SysError{errno};
    }
    return SysError{EEXIST};
}

} // namespace

SysResult<void> replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data,
                              mode_t mode, UniqueFd* written)
{
    const QByteArray tmpName = name + ".tmp";
    SysResult<UniqueFd> created = createFresh(folderFd, tmpName, mode);
    if (!created)
        return SysError{created.error()};
    UniqueFd fd = std::move(created.value());
    SysResult<void> result; // the first step that failed
    const auto check = [&result](const SysResult<void>& step) {
        if (!step && result)
            result = step;
        return step.ok();
    };
    // The umask must not decide the mode of the file that replaces ours.
    bool ok = check(sysResult(::fchmod(fd.get(), mode) == 0)) && check(writeAll(fd.get(), data)) &&
              check(sysResult(::fsync(fd.get()) == 0));
    if (!written)
        ok = check(fd.close()) && ok;
    ok = ok && check(sysResult(
                   ::renameat(folderFd, tmpName.constData(), folderFd, name.constData()) == 0));
    if (!ok) {
        ::unlinkat(folderFd, tmpName.constData(), 0);
        return result;
    }
    if (written)
        *written = std::move(fd);
    return {};
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace tevrin
