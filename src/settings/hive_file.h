#pragma once

#include "settings/hive.h"
#include "settings/posix_file.h"

#include <QString>
#include <functional>
#include <sys/types.h>
#include <time.h>

namespace tevrin {

// The hive's file on disk. Readers take no lock: every change replaces the
// file by a rename, so a reader sees the old file or the new one. Writers
// hold an exclusive lock on a companion file ("<name>.lock", which is never
// replaced) from reading the file to renaming the new one over it, so two
// processes changing different values lose neither.
//
// The file itself is never followed through a symbolic link, and anything
// but a regular file is refused (its folder may be reached through links).
// The hive's folder is made 0700 and the file written 0600.
//
// A file with local damage (lines that do not load) gives what does load;
// a file that does not start with a hive header gives nothing. In both
// cases the first change keeps the old file's bytes as
// "<name>.bad-<UTC time>" before the new file replaces it.
class HiveFile {
public:
    enum class State {
        Missing,  // no file yet: an empty hive
        Clean,    // loaded whole
        Damaged,  // loaded, but some lines did not
        NotAHive, // no known header: nothing loaded
        Refused,  // a link, not a regular file, or unreadable
    };
    // When and what a file was, to tell whether it is still the same.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
    };

    struct Snapshot {
        State state = State::Missing;
        HiveKey root;
        // The clean file the tree was read from, held open so that its inode
        // cannot pass to another file meanwhile. A change that finds, under
        // the lock, the same inode with the same size and times works on
        // this tree instead of reading the file again.
        UniqueFd source;
        Stamp stamp;
    };

    explicit HiveFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    Snapshot load() const;

    // Whether a change could be written. Besides what the kernel would refuse
    // (a read-only or immutable file system object, missing permission), a
    // hive file or folder whose owner write bit is clear counts as
    // read-only, so that a hive can be made read-only for root as well.
    // A hive whose folder does not exist yet is writable.
    bool writable() const;

    // Under the lock: takes the current file (the tree in `snapshot` when it
    // is still the file's, else the file read anew), lets `change` edit it
    // and, when it reports a change, writes the new file. `snapshot` then
    // holds the tree as it now stands. False when anything failed; the file
    // is as it was and `snapshot` is empty. An exception from `change`
    // leaves the file untouched too (and `snapshot` empty).
    bool update(const std::function<bool(HiveKey&)>& change, Snapshot& snapshot);
    bool update(const std::function<bool(HiveKey&)>& change)
    {
        Snapshot none;
        return update(change, none);
    }

private:
    QString path_;
};

} // namespace tevrin
