#pragma once

#include "base/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

struct stat;

namespace tevrin {

// Creates the folder and every missing parent with the given mode, whatever
// the umask. True when the folder exists afterwards.
bool makeFolders(const QString& path, mode_t mode);

// Opens a folder for use with the *at() calls.
UniqueFd openFolder(const QString& path);

// Reads a whole open file from its current position.
bool readAll(int fd, QByteArray& out);

// Writes all of data, retrying short writes and EINTR.
bool writeAll(int fd, const QByteArray& data);

// Opens the regular file `name` in the folder, never through a link, and
// nothing else: what stands under the name is looked at before it is opened,
// so that no pipe or device is ever opened (an open could block or act), and
// the open must find that same file. With `create` a missing file is made
// (exclusively) with `mode`. An invalid descriptor with errno ENOENT means
// there is no such file; anything but a regular file gives ELOOP.
// `opened`, when given, receives the status of the file opened.
UniqueFd openRegularAt(int folderFd, const QByteArray& name, int flags, bool create = false,
                       mode_t mode = 0600, struct stat* opened = nullptr);

// Replaces the file `name` in the folder with `data`: a temporary file beside
// it is written, flushed to disk and renamed over the old one, so a crash at
// any moment leaves either the old or the new file, whole. The temporary name
// is fixed (`name` + ".tmp"); callers that can race serialise with a lock.
// The temporary file is always made afresh: whatever already stands under its
// name (left by a crash, or planted) is removed unopened.
// `written`, when given, receives the descriptor the new file was written
// through, which stays that file whatever replaces it afterwards.
// On failure errno tells why (the first call that failed).
bool replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data, mode_t mode,
                   UniqueFd* written = nullptr);

// The folder part and the file part of a path ("/a/b/c" -> "/a/b", "c").
QString folderOf(const QString& path);
QString fileNameOf(const QString& path);

} // namespace tevrin
