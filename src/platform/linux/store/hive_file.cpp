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

// A cleared owner bit counts as the kernel's refusal, also for root.
SysResult<void> ownerMay(const struct stat& st, mode_t bits)
{
    if ((st.st_mode & bits) != bits)
        return SysError{EACCES};
    return {};
}

// `st` is the folder's, as it was opened.
SysResult<void> folderWritable(int folderFd, const struct stat& st)
{
    if (SysResult<void> may = ownerMay(st, S_IWUSR | S_IXUSR); !may)
        return may;
    if (::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return SysError{errno};
    struct statvfs vfs {};
    if (::fstatvfs(folderFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
        return SysError{EROFS};
    if (immutable(folderFd))
        return SysError{EPERM};
    return {};
}

SysResult<void> fileWritable(int folderFd, const QByteArray& name, int fd, const struct stat& st)
{
    if (SysResult<void> may = ownerMay(st, S_IWUSR); !may)
        return may;
    if (::faccessat(folderFd, name.constData(), W_OK, AT_EACCESS) != 0)
        return SysError{errno};
    if (immutable(fd))
        return SysError{EPERM};
    return {};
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
// says so and fails with EPERM.
SysResult<void> ownedByUs(const struct stat& st, const QString& path)
{
    if (st.st_uid == ::geteuid())
        return {};
    sayForeign(path, st.st_uid);
    return SysError{EPERM};
}

// Opens the hive's folder, when it is the user's own; `st` receives its
// status, which the checks that follow use rather than asking again.
SysResult<UniqueFd> openOwnFolder(const QString& path, struct stat& st)
{
    SysResult<UniqueFd> folder = openFolder(path);
    if (!folder)
        return folder;
    if (::fstat(folder.value().get(), &st) != 0)
        return SysError{errno};
    if (SysResult<void> own = ownedByUs(st, path); !own)
        return SysError{own.error()};
    return folder;
}

// Opens the hive file for reading; the failure ENOENT means there is none.
// Links and special files are refused (ELOOP), and so is a file of another
// user (EPERM). `st` receives its status.
SysResult<UniqueFd> openHive(int folderFd, const QByteArray& name, const QString& path,
                             struct stat& st)
{
    SysResult<UniqueFd> fd = openRegularAt(folderFd, name, O_RDONLY, false, 0600, &st);
    if (!fd)
        return fd;
    if (SysResult<void> own = ownedByUs(st, path); !own)
        return SysError{own.error()};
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

SysResult<Stamp> stampOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return SysError{errno};
    return stampOf(st);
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
//
// What it saves: parsing the file again on every open of a key, and on every
// write the parse before the change. bench/settings/bench_settings shows it
// (BM_ReadString, BM_WriteString, BM_WriteString_Floor): at 1000 values a
// read takes 9 µs with it and 220-240 µs without, and a write 1.1x-1.2x the
// bare replacement of the file with it, 2.1x-2.7x without; at the ten values
// the program keeps, a read 9 µs against 13 µs.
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
SysResult<void> keepBadCopy(int folderFd, const QByteArray& name, const QByteArray& bytes)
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
            return SysError{errno};
        }
        SysResult<void> kept = sysResult(::fchmod(fd.get(), 0600) == 0);
        if (kept)
            kept = writeAll(fd.get(), bytes);
        if (kept)
            kept = sysResult(::fsync(fd.get()) == 0);
        if (kept)
            kept = fd.close();
        if (!kept)
            ::unlinkat(folderFd, copy.constData(), 0);
        return kept;
    }
    return SysError{EEXIST};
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
    const SysResult<QByteArray> bytes = readAll(fd.get());
    if (!bytes) {
        snap.state = State::Refused;
        return snap;
    }
    HiveParse parsed = parseHive(bytes.value());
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
    look(false, &snap);
    return snap;
}

SysResult<void> HiveFile::writable() const
{
    return look(true, nullptr);
}

SysResult<void> HiveFile::loadWritable(Snapshot& snapshot) const
{
    snapshot = Snapshot();
    return look(true, &snapshot);
}

SysResult<void> HiveFile::look(bool forWriting, Snapshot* snapshot) const
{
    // A hive not there yet (no folder, or no file) reads as empty and can be made.
    const auto unread = [snapshot](const SysResult<UniqueFd>& opened) -> SysResult<void> {
        const bool missing = opened.error() == ENOENT;
        if (snapshot)
            snapshot->state = missing ? State::Missing : State::Refused;
        if (missing)
            return {};
        return SysError{opened.error()};
    };
    struct stat st {};
    const SysResult<UniqueFd> folder = openOwnFolder(folderOf(path_), st);
    if (!folder)
        return unread(folder);
    const int folderFd = folder.value().get();
    if (forWriting)
        if (SysResult<void> may = folderWritable(folderFd, st); !may)
            return may;
    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    SysResult<UniqueFd> fd = openHive(folderFd, name, path_, st);
    if (!fd)
        return unread(fd);
    if (forWriting)
        if (SysResult<void> may = fileWritable(folderFd, name, fd.value().get(), st); !may)
            return may;
    if (snapshot)
        *snapshot = read(std::move(fd.value()), st);
    return {};
}

SysResult<void> HiveFile::update(const std::function<bool(HiveKey&)>& change, Snapshot& snapshot)
{
    snapshot = Snapshot(); // so that the cached tree is ours alone, if no one else holds it

    const QString folderPath = folderOf(path_);
    struct stat st {};
    // Another user's folder is neither written into nor made private.
    SysResult<UniqueFd> openedFolder = openOwnFolder(folderPath, st);
    if (!openedFolder && openedFolder.error() == ENOENT) {
        if (SysResult<void> made = makeFolders(folderPath, 0700); !made)
            return made;
        openedFolder = openOwnFolder(folderPath, st);
    }
    if (!openedFolder)
        return SysError{openedFolder.error()};
    const UniqueFd folder = std::move(openedFolder.value());
    if (SysResult<void> may = folderWritable(folder.get(), st); !may)
        return may;
    if ((st.st_mode & 077) != 0)
        ::fchmod(folder.get(), st.st_mode & 0700);

    const QByteArray name = QFile::encodeName(fileNameOf(path_));
    const QByteArray lockName = name + ".lock";
    const SysResult<UniqueFd> lock =
        openRegularAt(folder.get(), lockName, O_RDONLY, true, 0600, &st);
    if (!lock)
        return SysError{lock.error()};
    if (SysResult<void> own =
            ownedByUs(st, folderPath + QLatin1Char('/') + QFile::decodeName(lockName));
        !own)
        return own;
    while (::flock(lock.value().get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return SysError{errno};

    // From taking the tree out of the cache on, the file's entry stays out
    // until a tree known to be the file's goes back in.
    State state = State::Missing;
    std::shared_ptr<HiveKey> root;
    UniqueFd source;
    Stamp stamp;
    QByteArray bytes;
    {
        SysResult<UniqueFd> opened = openHive(folder.get(), name, path_, st);
        if (opened) {
            UniqueFd& fd = opened.value();
            if (SysResult<void> may = fileWritable(folder.get(), name, fd.get(), st); !may)
                return may;
            stamp = stampOf(st);
            root = treeCache().take(path_, stamp);
            if (root && root.use_count() > 1)
                root.reset(); // a snapshot still reads it: work on a fresh copy
            // Snapshots let go of the tree on other threads too; their last
            // reads of it happen before the edits below.
            std::atomic_thread_fence(std::memory_order_acquire);
            state = State::Clean;
            if (!root) {
                SysResult<QByteArray> read = readAll(fd.get());
                if (!read)
                    return SysError{read.error()};
                bytes = std::move(read.value());
                HiveParse parsed = parseHive(bytes);
                state = parsed.clean() ? State::Clean : State::Damaged;
                root = std::make_shared<HiveKey>(std::move(parsed.root));
            }
            source = std::move(fd);
        } else if (opened.error() != ENOENT) {
            return SysError{opened.error()};
        } else {
            root = std::make_shared<HiveKey>();
        }
    }
    const bool changed = change(*root);
    if (changed) {
        if (state == State::Damaged)
            if (SysResult<void> kept = keepBadCopy(folder.get(), name, bytes); !kept)
                return kept;
        if (SysResult<void> replaced =
                replaceFileAt(folder.get(), name, serializeHive(*root), 0600, &source);
            !replaced)
            return replaced;
        state = State::Clean;
        // After the rename, which changes the times.
        if (const SysResult<Stamp> written = stampOf(source.get()))
            stamp = written.value();
        else
            source = UniqueFd();
    }
    snapshot.state = state;
    snapshot.root = root;
    // A change that reports none may still have touched the tree: only a
    // tree just written is known to be the file's.
    if (changed && state == State::Clean && source.valid())
        treeCache().put(path_, stamp, std::move(source), std::move(root));
    return {}; // the lock goes with its descriptor
}

} // namespace tevrin
