/*
 * Loads the hive's file into a snapshot and writes changed trees back. Each operation opens the
 * folder and then reaches the file relative to that descriptor, so that checks, lock, copy and
 * rename act in the same folder. An update goes through lock, read or reuse, change, copy of a
 * damaged file and rename, in that order. A failed open leaves its reason in errno, which has to
 * be read before another call changes it: ENOENT means missing, anything else refused.
 */
#include "settings/hive_file.h"

#include "settings/hive_format.h"
#include "settings/posix_file.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tevrin {

namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer before openHive can look at the
// file's type.
constexpr int ReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Append-only counts as well, since such a file cannot be renamed over, nor an entry replaced in
// such a folder.
bool immutable(int fd)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false; // file systems without inode flags have no such bits
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool folderWritable(int folderFd)
{
    struct stat st {};
    if (::fstat(folderFd, &st) != 0 || (st.st_mode & S_IWUSR) == 0 || (st.st_mode & S_IXUSR) == 0)
        return false;
    // AT_EACCESS asks about the effective user, whose rights the later open and rename go by, not
    // the real one.
    if (::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
        return false;
    return !immutable(folderFd);
}

// A rename needs rights to the folder only, so the kernel would let a write-protected hive be
// replaced; this check makes the file's own mode count.
bool fileWritable(int folderFd, const QByteArray& name, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IWUSR) == 0)
        return false;
    return ::faccessat(folderFd, name.constData(), W_OK, AT_EACCESS) == 0 && !immutable(fd);
}

// Opens the hive file for reading; an invalid descriptor with errno ENOENT
// means there is none. Links and special files are refused (errno ELOOP).
UniqueFd openHive(int folderFd, const QByteArray& name)
{
    UniqueFd fd(::openat(folderFd, name.constData(), ReadFlags));
    if (!fd.valid())
        return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Set by hand, because a successful fstat leaves errno as it was, and an old ENOENT there
        // would make the callers take this for a missing file.
        errno = ELOOP;
        return UniqueFd();
    }
    return fd;
}

bool stampOf(int fd, HiveFile::Stamp& stamp)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const HiveFile::Stamp& a, const HiveFile::Stamp& b)
{
    // The change time is compared too, as a program can set the modification time back but not
    // this one.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

// Keeps the bytes of a hive that did not load whole beside it, under a name
// that no earlier copy holds.
bool keepBadCopy(int folderFd, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray stem =
        name + ".bad-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    // O_EXCL decides whether a name is free. A second copy within the same second ends in "Z-2",
    // and after "-999" the attempt fails.
    for (int n = 1; n < 1000; ++n) {
        const QByteArray copy = n == 1 ? stem : stem + '-' + QByteArray::number(n);
        UniqueFd fd(::openat(folderFd, copy.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The copy counts only once it is synced and closed without error; a partial one is
        // deleted. Calling release first keeps the destructor from closing the descriptor again.
        if (::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 &&
            ::close(fd.release()) == 0)
            return true;
        ::unlinkat(folderFd, copy.constData(), 0);
        return false;
    }
    return false;
}

} // namespace

HiveFile::Snapshot HiveFile::load() const
{
    Snapshot snap;
    const UniqueFd folder = openFolder(folderOf(path_));
    if (!folder.valid()) {
        snap.state = errno == ENOENT ? State::Missing : State::Refused;
        return snap;
    }
    UniqueFd fd = openHive(folder.get(), QFile::encodeName(fileNameOf(path_)));
    if (!fd.valid()) {
        snap.state = errno == ENOENT ? State::Missing : State::Refused;
        return snap;
    }
    QByteArray bytes;
    if (!stampOf(fd.get(), snap.stamp) || !readAll(fd.get(), bytes)) {
        snap.state = State::Refused;
        return snap;
    }
    HiveParse parsed = parseHive(bytes);
    snap.state = !parsed.recognised ? State::NotAHive
                 : parsed.clean()   ? State::Clean
                                    : State::Damaged;
    snap.root = std::move(parsed.root);
    // Without a source, update reads the file again. A damaged file needs that, because its bytes
    // must be at hand for the copy.
    if (snap.state == State::Clean)
        snap.source = std::move(fd);
    return snap;
}

bool HiveFile::writable() const
{
    const UniqueFd folder = openFolder(folderOf(path_));
    if (!folder.valid())
        return errno == ENOENT;
    if (!folderWritable(folder.get()))
        return false;
    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    const UniqueFd fd = openHive(folder.get(), name);
    if (!fd.valid())
        return errno == ENOENT;
    return fileWritable(folder.get(), name, fd.get());
}

bool HiveFile::update(const std::function<bool(HiveKey&)>& change, Snapshot& snapshot)
{
    // Emptying the caller's snapshot first means that each early return, and an exception from the
    // change, leaves it empty.
    Snapshot before = std::move(snapshot);
    snapshot = Snapshot();

    const QString folderPath = folderOf(path_);
    if (!makeFolders(folderPath, 0700))
        return false;
    const UniqueFd folder = openFolder(folderPath);
    if (!folder.valid() || !folderWritable(folder.get()))
        return false;
    // Takes the group's and others' rights from a folder this user owns, so 0755 becomes 0700. The
    // result is not checked: a failure here does not stop the update.
    struct stat st {};
    if (::fstat(folder.get(), &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::fchmod(folder.get(), st.st_mode & 0700);

    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    // The hive itself cannot carry the lock: a rename puts a new inode under its name, and a lock
    // on the old inode would not hold back a writer that opens the new one.
    const UniqueFd lock(::openat(folder.get(), (name + ".lock").constData(),
                                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!lock.valid())
        return false;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }

    Snapshot now;
    bool clean = true;
    QByteArray bytes;
    {
        UniqueFd fd = openHive(folder.get(), name);
        if (fd.valid()) {
            if (!fileWritable(folder.get(), name, fd.get()) || !stampOf(fd.get(), now.stamp))
                return false;
            // Reusing the tree leaves the bytes empty, which is enough because a clean file needs
            // no copy.
            if (before.state == State::Clean && before.source.valid() &&
                sameFile(before.stamp, now.stamp)) {
                now.root = std::move(before.root);
            } else {
                if (!readAll(fd.get(), bytes))
                    return false;
                HiveParse parsed = parseHive(bytes);
                clean = parsed.clean();
                now.root = std::move(parsed.root);
            }
            now.state = clean ? State::Clean : State::Damaged;
            now.source = std::move(fd);
        } else if (errno != ENOENT) {
            return false;
        } else {
            now.state = State::Missing;
        }
    }
    // When no change is reported nothing is written, but the snapshot still receives the current
    // tree.
    if (change(now.root)) {
        // The copy has to come before the rename, which takes the old bytes away; if it cannot be
        // kept, the hive stays as it is.
        if (now.state != State::Missing && !clean && !keepBadCopy(folder.get(), name, bytes))
            return false;
        if (!replaceFileAt(folder.get(), name, serializeHive(now.root), 0600))
            return false;
        now.state = State::Clean;
        // Opened again while the lock is held, so that descriptor and stamp belong to the file
        // just written. If this fails the update still succeeds; the next one merely reads the
        // file again.
        now.source = openHive(folder.get(), name);
        if (!now.source.valid() || !stampOf(now.source.get(), now.stamp))
            now.source = UniqueFd();
    }
    snapshot = std::move(now);
    return true; // the lock goes with its descriptor
}

} // namespace tevrin
