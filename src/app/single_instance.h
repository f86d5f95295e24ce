#pragma once

#include "base/unique_fd.h"

#include <QString>

namespace tevrin {

// One copy per user session: an exclusive flock on GarrundTevrin.lock in
// $XDG_RUNTIME_DIR (or in a private folder of the user's own when that is
// unset). The test and the taking are one step, and the kernel drops the lock
// when the process ends.
class SingleInstance {
public:
    enum class Result { Acquired, AlreadyRunning, Unavailable };

    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // lockDir empty: the folder from the environment.
    Result acquire(const QString& lockDir = QString());

    // The folder the lock file lives in, created (0700) and checked when needed.
    static QString defaultLockDir();

    // The folder acquire() used; the running copy listens there for a later
    // one (see show_request.h).
    const QString& dir() const { return dir_; }

private:
    UniqueFd fd_; // holds the lock
    QString dir_;
};

} // namespace tevrin
