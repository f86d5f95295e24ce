#pragma once

#include "platform/linux/posix/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tevrin {

// One copy per user session: an exclusive flock on GarrundTevrin.lock in
// $XDG_RUNTIME_DIR, or in a private folder of the user's own in the cache
// home when that is unset or not private. The test and the taking are one
// step, and the kernel drops the lock when the process ends.
class SingleInstance {
public:
    enum class Result { Acquired, AlreadyRunning, Unavailable };

    // The folder for the lock, and why folders on the way were passed over.
    struct LockFolder {
        QString path; // empty: no usable folder
        QStringList refusals;
    };

    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // lockDir empty: the folder from the environment. Unless another copy
    // holds the lock (a later copy leaves silently), says on standard error,
    // once each, why a folder was passed over.
    Result acquire(const QString& lockDir = QString());

    // Where the lock lives: the runtime folder when it is the user's own and
    // closed to others; otherwise <cacheHome>/tevrin/run-<machine>, made (0700)
    // and checked when needed. Never a fixed name in a folder that others may
    // write to, such as /tmp: anyone could take that name first, and a choice
    // that depended on whether they had could be turned by their removing it.
    // The machine's part keeps the copies of a home shared by several
    // machines apart.
    static LockFolder lockFolder(const QByteArray& runtimeDir, const QString& cacheHome,
                                 const QByteArray& machine);
    static LockFolder defaultLockFolder();

    // The folder acquire() used; the running copy listens there for a later
    // one (see show_request.h).
    const QString& dir() const { return dir_; }

private:
    Result take(const QString& dir);

    UniqueFd fd_; // holds the lock
    QString dir_;
};

} // namespace tevrin
