#include "platform/linux/store/posix_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin {

bool makeFolders(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return false;
    // Walk from the top so each missing component is made with our mode.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i != native.size() && native.at(i) != '/')
            continue;
        const QByteArray part = native.left(i);
        if (::mkdir(part.constData(), mode) == 0) {
            // A folder we make gets our mode, not what the umask leaves of it.
            ::chmod(part.constData(), mode);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

UniqueFd openFolder(const QString& path)
{
    return UniqueFd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool readAll(int fd, QByteArray& out)
{
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buffer, n);
    }
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

UniqueFd openRegularAt(int folderFd, const QByteArray& name, int flags, bool create, mode_t mode,
                       struct stat* opened)
{
    struct stat own {};
    struct stat& st = opened ? *opened : own;
    flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A few rounds, for a file that is replaced between the look and the open.
    for (int round = 0; round < 3; ++round) {
        struct stat seen {};
        if (::fstatat(folderFd, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create)
                return UniqueFd();
            UniqueFd fd(::openat(folderFd, name.constData(), flags | O_CREAT | O_EXCL, mode));
            if (fd.valid() && opened && ::fstat(fd.get(), opened) != 0)
                return UniqueFd();
            if (fd.valid() || errno != EEXIST)
                return fd;
            continue;
        }
        if (!S_ISREG(seen.st_mode))
            break;
        UniqueFd fd(::openat(folderFd, name.constData(), flags));
        if (!fd.valid()) {
            if (errno == ENOENT && create)
                continue;
            return fd;
        }
        if (::fstat(fd.get(), &st) != 0)
            return UniqueFd();
        if (S_ISREG(st.st_mode) && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino)
            return fd;
    }
    errno = ELOOP;
    return UniqueFd();
}

namespace {

// Makes the file anew; whatever stands under its name is removed unopened.
UniqueFd createFresh(int folderFd, const QByteArray& name, mode_t mode)
{
    for (int round = 0; round < 3; ++round) {
        UniqueFd fd(::openat(folderFd, name.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid() || errno != EEXIST)
            return fd;
        if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
            return UniqueFd();
    }
    errno = EEXIST;
    return UniqueFd();
}

} // namespace

bool replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data, mode_t mode,
                   UniqueFd* written)
{
    const QByteArray tmpName = name + ".tmp";
    UniqueFd fd = createFresh(folderFd, tmpName, mode);
    if (!fd.valid())
        return false;
    int error = 0;
    const auto check = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno;
        return ok;
    };
    // The umask must not decide the mode of the file that replaces ours.
    bool ok = check(::fchmod(fd.get(), mode) == 0) && check(writeAll(fd.get(), data)) &&
              check(::fsync(fd.get()) == 0);
    if (!written)
        ok = check(fd.close()) && ok;
    ok = ok && check(::renameat(folderFd, tmpName.constData(), folderFd, name.constData()) == 0);
    if (!ok) {
        ::unlinkat(folderFd, tmpName.constData(), 0);
        errno = error;
        return false;
    }
    if (written)
        *written = std::move(fd);
    return true;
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
