#pragma once

#include "platform/linux/store/hive.h"
#include "platform/linux/store/posix_file.h"

#include <QString>
#include <functional>
#include <memory>

struct stat;

namespace tevrin {

// The hive's file on disk. Readers take no lock: every change replaces the
// file by a rename, so a reader sees the old file or the new one. Writers
// hold an exclusive lock on a companion file ("<name>.lock", which is never
// replaced) from reading the file to renaming the new one over it, so two
// processes changing different values lose neither.
//
// The file itself is never followed through a symbolic link, and anything
// but a regular file is refused (its folder may be reached through links);
// no other kind of file is ever opened. A file or folder that belongs to
// another user is refused too, and said so once on standard error (category
// "tevrin.settings"): where others may write, it may have been planted.
// The hive's folder is made 0700 and the file written 0600.
//
// A file with local damage (lines that do not load) gives what does load;
// a file that does not start with a hive header gives nothing. In both
// cases the first change keeps the old file's bytes as
// "<name>.bad-<UTC time>" before the new file replaces it.
//
// The process keeps the trees of the last clean hive files it read or wrote,
// each with its file held open so that the inode cannot pass to another
// file. A load or change that finds the file still the same inode with the
// same size and times uses that tree instead of parsing the file again.
class HiveFile {
public:
    enum class State {
        Missing,  // no file yet: an empty hive
        Clean,    // loaded whole
        Damaged,  // loaded, but some lines did not
        NotAHive, // no known header: nothing loaded
        Refused,  // a link, not a regular file, or unreadable
    };
    // What the hive held when it was read: a tree no one changes any more,
    // so it may be shared. Never null.
    struct Snapshot {
        State state = State::Missing;
        std::shared_ptr<const HiveKey> root = emptyTree();
    };

    explicit HiveFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    Snapshot load() const;

    // Whether a change could be written. Besides what the kernel would refuse
    // (a read-only or immutable file system object, missing permission), a
    // hive file or folder whose owner write bit is clear counts as
    // read-only, so that a hive can be made read-only for root as well.
    // A hive whose folder does not exist yet is writable. A failure carries
    // the errno that tells why.
    SysResult<void> writable() const;

    // writable() and, when it answers true, load() into `snapshot`, from
    // one look at the folder and the file (a key opened for writing needs
    // both).
    SysResult<void> loadWritable(Snapshot& snapshot) const;

    // Under the lock: takes the current file's tree, lets `change` edit it
    // and, when it reports a change, writes the new file. (A change that
    // reports none is taken at its word about the file, but its tree is not
    // kept for others: it may have been touched.) `snapshot` (the
    // caller's earlier one, dropped first so that its tree need not be
    // copied) then holds the tree as it now stands. A failure (with the
    // errno of the step that failed) when anything failed; the file is as it
    // was and `snapshot` is empty. An exception from `change` leaves the file
    // untouched too (and `snapshot` empty).
    SysResult<void> update(const std::function<bool(HiveKey&)>& change, Snapshot& snapshot);
    SysResult<void> update(const std::function<bool(HiveKey&)>& change)
    {
        Snapshot none;
        return update(change, none);
    }

private:
    static const std::shared_ptr<const HiveKey>& emptyTree();

    // The tree of the open file whose status is `st`: the kept one while
    // the file is unchanged, else parsed.
    Snapshot read(UniqueFd fd, const struct stat& st) const;
    // Opens the folder and the file once for writable() (forWriting), load()
    // (with `snapshot`) or both.
    SysResult<void> look(bool forWriting, Snapshot* snapshot) const;

    QString path_;
};

} // namespace tevrin
