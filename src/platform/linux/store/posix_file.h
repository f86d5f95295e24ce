#pragma once

#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

struct stat;

namespace tevrin {

// Each call here answers with a SysResult: its value, or the errno of the
// first system call that failed.

// Creates the folder and every missing parent with the given mode, whatever
// the umask. Succeeds when the folder exists afterwards.
SysResult<void> makeFolders(const QString& path, mode_t mode);

// Opens a folder for use with the *at() calls.
SysResult<UniqueFd> openFolder(const QString& path);

// Reads a whole open file from its current position.
SysResult<QByteArray> readAll(int fd);

// Writes all of data, retrying short writes and EINTR.
SysResult<void> writeAll(int fd, const QByteArray& data);

// Opens the regular file `name` in the folder, never through a link, and
// nothing else: what stands under the name is looked at before it is opened,
// so that no pipe or device is ever opened (an open could block or act), and
// the open must find that same file. With `create` a missing file is made
// (exclusively) with `mode`. The failure ENOENT means there is no such
// file; anything but a regular file gives ELOOP.
// `opened`, when given, receives the status of the file opened.
SysResult<UniqueFd> openRegularAt(int folderFd, const QByteArray& name, int flags,
                                  bool create = false, mode_t mode = 0600,
                                  struct stat* opened = nullptr);

// Replaces the file `name` in the folder with `data`: a temporary file beside
// it is written, flushed to disk and renamed over the old one, so a crash at
// any moment leaves either the old or the new file, whole. The temporary name
// is fixed (`name` + ".tmp"); callers that can race serialise with a lock.
// The temporary file is always made afresh: whatever already stands under its
// name (left by a crash, or planted) is removed unopened.
// `written`, when given, receives the descriptor the new file was written
// through, which stays that file whatever replaces it afterwards.
SysResult<void> replaceFileAt(int folderFd, const QByteArray& name, const QByteArray& data,
                              mode_t mode, UniqueFd* written = nullptr);

// The folder part and the file part of a path ("/a/b/c" -> "/a/b", "c").
QString folderOf(const QString& path);
QString fileNameOf(const QString& path);

} // namespace tevrin
