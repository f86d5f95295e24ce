/*
 * Wraps the POSIX calls behind the settings files: owning a descriptor, making folders, reading
 * and writing whole files, and replacing a file in one step. Failed system calls come back as
 * false or as an invalid descriptor. Callers split a path with folderOf and fileNameOf, open the
 * folder once and pass its descriptor on, so that later steps do not resolve the folder's path
 * again.
 */
#include "settings/posix_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this test, moving an object onto itself would close the descriptor it is about to
    // keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The caller must close what it gets; the destructor then finds -1 and does nothing.
int UniqueFd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool makeFolders(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return false;
    // Walk from the top so each missing component is made with our mode.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        // For "/a/b" the parts are "/a" and "/a/b"; starting at 1 skips the leading slash.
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
    // EEXIST also comes for a plain file, so the end result is checked. stat follows links, so a
    // link to a folder passes.
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
        // A read may return less than asked for; only 0 means the end.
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
        // A write may take only part of the data, so the loop goes on from where it stopped.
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

bool replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data, mode_t mode,
                   UniqueFd* written)
{
    // The temporary file lies in the same folder because a rename cannot cross file systems. Its
    // name is fixed, so callers must keep two writers apart, as HiveFile::update does with its
    // lock.
    const QByteArray tmpName = name + ".tmp";
    UniqueFd fd(::openat(folderFd, tmpName.constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid())
        return false;
    // The umask must not decide the mode of the file that replaces ours.
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    // The close stands first in the condition so that it runs even after a failed step, and its
    // own error counts too.
    ok = (::close(fd.release()) == 0) && ok;
    UniqueFd kept;
    // Opened before the rename, so that the descriptor is surely the file just written and not one
    // put under the name afterwards.
    if (ok && written)
        kept = UniqueFd(::openat(folderFd, tmpName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (ok && (!written || kept.valid()) &&
        ::renameat(folderFd, tmpName.constData(), folderFd, name.constData()) == 0) {
        if (written)
            *written = std::move(kept);
        return true;
    }
    ::unlinkat(folderFd, tmpName.constData(), 0);
    return false;
}

QString folderOf(const QString& path)
{
    // "hive" gives ".", "/hive" gives "/" and "/a/hive" gives "/a".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString fileNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace tevrin
