#include "platform/linux/store/hive_file.h"

#include "platform/linux/store/hive_format.h"
#include "platform/linux/store/posix_file.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(settingsLog, "tevrin.settings", QtInfoMsg)

namespace tevrin {

namespace {

bool immutable(int fd)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false; // file systems without inode flags have no such bits
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// False with errno set, so that the caller can tell why.
bool refuse(int error)
{
    errno = error;
    return false;
}

// A cleared owner bit counts as the kernel's refusal, also for root.
bool ownerMay(const struct stat& st, mode_t bits)
{
    return (st.st_mode & bits) == bits || refuse(EACCES);
}

// `st` is the folder's, as it was opened.
bool folderWritable(int folderFd, const struct stat& st)
{
    if (!ownerMay(st, S_IWUSR | S_IXUSR))
        return false;
    if (::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
        return refuse(EROFS);
    return !immutable(folderFd) || refuse(EPERM);
}

bool fileWritable(int folderFd, const QByteArray& name, int fd, const struct stat& st)
{
    if (!ownerMay(st, S_IWUSR))
        return false;
    return ::faccessat(folderFd, name.constData(), W_OK, AT_EACCESS) == 0 &&
           (!immutable(fd) || refuse(EPERM));
}

// Says once per path that a file or folder of another user is left alone:
// one that could be planted by anyone who may write where it stands.
void sayForeign(const QString& path, uid_t owner)
{
    // Never destroyed, like the other state kept here: a save run by an exit
    // handler may come after the destructors of statics.
    static std::mutex& mutex = *new std::mutex;
    static QSet<QString>& said = *new QSet<QString>;
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if (said.contains(path))
            return;
        said.insert(path);
    }
    qCWarning(settingsLog).noquote()
        << QStringLiteral("Not using %1: it belongs to user %2, not to this user")
               .arg(path)
               .arg(owner);
}

// Whether the file or folder of that status is this user's own; when not,
// says so and sets errno to EPERM.
bool ownedByUs(const struct stat& st, const QString& path)
{
    if (st.st_uid == ::geteuid())
        return true;
    sayForeign(path, st.st_uid);
    return refuse(EPERM);
}

// Opens the hive's folder, when it is the user's own; `st` receives its
// status, which the checks that follow use rather than asking again.
UniqueFd openOwnFolder(const QString& path, struct stat& st)
{
    UniqueFd folder = openFolder(path);
    if (!folder.valid())
        return folder;
    if (::fstat(folder.get(), &st) != 0 || !ownedByUs(st, path))
        return UniqueFd();
    return folder;
}

// Opens the hive file for reading; an invalid descriptor with errno ENOENT
// means there is none. Links and special files are refused (errno ELOOP),
// and so is a file of another user (EPERM). `st` receives its status.
UniqueFd openHive(int folderFd, const QByteArray& name, const QString& path, struct stat& st)
{
    UniqueFd fd = openRegularAt(folderFd, name, O_RDONLY, false, 0600, &st);
    if (fd.valid() && !ownedByUs(st, path))
        return UniqueFd();
    return fd;
}

// When and what a file was, to tell whether it is still the same.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};
};

Stamp stampOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool stampOf(int fd, Stamp& stamp)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    stamp = stampOf(st);
    return true;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const Stamp& a, const Stamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

// The trees of the clean hive files read or written last, newest at the back.
// A tree in here is never changed: a change takes it out first, and works on
// it in place only when no snapshot shares it.
class TreeCache {
public:
    // The tree of that file when the file is still the one it was read from.
    std::shared_ptr<const HiveKey> find(const QString& path, const Stamp& stamp)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = entry(path);
        if (it == entries_.end() || !sameFile(it->stamp, stamp))
            return nullptr;
        return it->root;
    }

    // Takes the entry out; its tree when the file is still the same.
    std::shared_ptr<HiveKey> take(const QString& path, const Stamp& stamp)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = entry(path);
        if (it == entries_.end())
            return nullptr;
        std::shared_ptr<HiveKey> root = sameFile(it->stamp, stamp) ? std::move(it->root) : nullptr;
        entries_.erase(it);
        return root;
    }

    void put(const QString& path, const Stamp& stamp, UniqueFd source,
             std::shared_ptr<HiveKey> root)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = entry(path);
        if (it != entries_.end())
            entries_.erase(it);
        if (entries_.size() == Capacity)
            entries_.erase(entries_.begin());
        entries_.push_back({path, stamp, std::move(source), std::move(root)});
    }

private:
    // A program has one hive; tests and tools may use a few.
    static constexpr size_t Capacity = 4;

    struct Entry {
        QString path;
        Stamp stamp;
        UniqueFd source; // keeps the inode from passing to another file
        std::shared_ptr<HiveKey> root;
    };

    std::vector<Entry>::iterator entry(const QString& path)
    {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&path](const Entry& e) { return e.path == path; });
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

TreeCache& treeCache()
{
    // Never destroyed: a save run by an exit handler may come after the
    // destructors of statics.
    static TreeCache& cache = *new TreeCache;
    return cache;
}

// Keeps the bytes of a hive that did not load whole beside it, under a name
// that no earlier copy holds.
bool keepBadCopy(int folderFd, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray stem =
        name + ".bad-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    for (int n = 1; n < 1000; ++n) {
        const QByteArray copy = n == 1 ? stem : stem + '-' + QByteArray::number(n);
        UniqueFd fd(::openat(folderFd, copy.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 &&
            fd.close())
            return true;
        const int error = errno;
        ::unlinkat(folderFd, copy.constData(), 0);
        return refuse(error);
    }
    return refuse(EEXIST);
}

} // namespace

const std::shared_ptr<const HiveKey>& HiveFile::emptyTree()
{
    static const auto& empty =
        *new std::shared_ptr<const HiveKey>(std::make_shared<const HiveKey>());
    return empty;
}

HiveFile::Snapshot HiveFile::read(UniqueFd fd, const struct stat& st) const
{
    Snapshot snap;
    const Stamp stamp = stampOf(st);
    if (std::shared_ptr<const HiveKey> root = treeCache().find(path_, stamp)) {
        snap.state = State::Clean;
        snap.root = std::move(root);
        return snap;
    }
    QByteArray bytes;
    if (!readAll(fd.get(), bytes)) {
        snap.state = State::Refused;
        return snap;
    }
    HiveParse parsed = parseHive(bytes);
    snap.state = !parsed.recognised ? State::NotAHive
                 : parsed.clean()   ? State::Clean
                                    : State::Damaged;
    auto root = std::make_shared<HiveKey>(std::move(parsed.root));
    snap.root = root;
    if (snap.state == State::Clean)
        treeCache().put(path_, stamp, std::move(fd), std::move(root));
    return snap;
}

HiveFile::Snapshot HiveFile::load() const
{
    Snapshot snap;
    look(nullptr, &snap);
    return snap;
}

bool HiveFile::writable() const
{
    return look(&error_, nullptr);
}

bool HiveFile::loadWritable(Snapshot& snapshot) const
{
    snapshot = Snapshot();
    return look(&error_, &snapshot);
}

bool HiveFile::look(int* error, Snapshot* snapshot) const
{
    // Each answer is taken before the descriptors close, which may touch errno.
    const auto answer = [error](bool yes) {
        if (error)
            *error = yes ? 0 : errno;
        return yes;
    };
    const auto unread = [snapshot](State state) {
        if (snapshot)
            snapshot->state = state;
    };
    struct stat st {};
    const UniqueFd folder = openOwnFolder(folderOf(path_), st);
    if (!folder.valid()) {
        unread(errno == ENOENT ? State::Missing : State::Refused);
        return answer(errno == ENOENT);
    }
    if (error && !folderWritable(folder.get(), st))
        return answer(false);
    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    UniqueFd fd = openHive(folder.get(), name, path_, st);
    if (!fd.valid()) {
        unread(errno == ENOENT ? State::Missing : State::Refused);
        return answer(errno == ENOENT);
    }
    if (error && !fileWritable(folder.get(), name, fd.get(), st))
        return answer(false);
    if (snapshot)
        *snapshot = read(std::move(fd), st);
    return answer(true);
}

bool HiveFile::update(const std::function<bool(HiveKey&)>& change, Snapshot& snapshot)
{
    snapshot = Snapshot(); // so that the cached tree is ours alone, if no one else holds it
    error_ = 0;
    const auto fail = [this] {
        error_ = errno;
        return false;
    };

    const QString folderPath = folderOf(path_);
    struct stat st {};
    // Another user's folder is neither written into nor made private.
    UniqueFd folder = openOwnFolder(folderPath, st);
    if (!folder.valid() && errno == ENOENT) {
        if (!makeFolders(folderPath, 0700))
            return fail();
        folder = openOwnFolder(folderPath, st);
    }
    if (!folder.valid() || !folderWritable(folder.get(), st))
        return fail();
    if ((st.st_mode & 077) != 0)
        ::fchmod(folder.get(), st.st_mode & 0700);

    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    const QByteArray lockName = name + ".lock";
    const UniqueFd lock = openRegularAt(folder.get(), lockName, O_RDONLY, true, 0600, &st);
    if (!lock.valid() ||
        !ownedByUs(st, folderPath + QLatin1Char('/') + QFile::decodeName(lockName)))
        return fail();
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return fail();

    // From taking the tree out of the cache on, the file's entry stays out
    // until a tree known to be the file's goes back in.
    State state = State::Missing;
    std::shared_ptr<HiveKey> root;
    UniqueFd source;
    Stamp stamp;
    QByteArray bytes;
    {
        UniqueFd fd = openHive(folder.get(), name, path_, st);
        if (fd.valid()) {
            if (!fileWritable(folder.get(), name, fd.get(), st))
                return fail();
            stamp = stampOf(st);
            root = treeCache().take(path_, stamp);
            if (root && root.use_count() > 1)
                root.reset(); // a snapshot still reads it: work on a fresh copy
            // Snapshots let go of the tree on other threads too; their last
            // reads of it happen before the edits below.
            std::atomic_thread_fence(std::memory_order_acquire);
            state = State::Clean;
            if (!root) {
                if (!readAll(fd.get(), bytes))
                    return fail();
                HiveParse parsed = parseHive(bytes);
                state = parsed.clean() ? State::Clean : State::Damaged;
                root = std::make_shared<HiveKey>(std::move(parsed.root));
            }
            source = std::move(fd);
        } else if (errno != ENOENT) {
            return fail();
        } else {
            root = std::make_shared<HiveKey>();
        }
    }
    const bool changed = change(*root);
    if (changed) {
        if (state == State::Damaged && !keepBadCopy(folder.get(), name, bytes))
            return fail();
        if (!replaceFileAt(folder.get(), name, serializeHive(*root), 0600, &source))
            return fail();
        state = State::Clean;
        if (!stampOf(source.get(), stamp)) // after the rename, which changes the times
            source = UniqueFd();
    }
    snapshot.state = state;
    snapshot.root = root;
    // A change that reports none may still have touched the tree: only a
    // tree just written is known to be the file's.
    if (changed && state == State::Clean && source.valid())
        treeCache().put(path_, stamp, std::move(source), std::move(root));
    return true; // the lock goes with its descriptor
}

} // namespace tevrin
