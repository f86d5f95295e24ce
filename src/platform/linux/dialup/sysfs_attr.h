#pragma once

#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Small helpers for reading sysfs attribute files without touching the heap:
// the text goes into the caller's buffer, numbers are parsed in place.
namespace tevrin::sysfs {

// Reads a small attribute (up to size - 1 bytes) from offset 0 of an open
// descriptor; sysfs makes a fresh value at each read from the start. Trailing
// whitespace is cut and the text NUL-terminated. Returns its length.
SysResult<std::size_t> readAt0(int fd, char* buf, std::size_t size);

// The longest attribute text readDecimalAt0() takes in; anything past it is
// cut, as readAt0() with a buffer of this size cuts it.
constexpr std::size_t DecimalTextSize = 32;
// A decimal count read from offset 0 of an open descriptor, in one pass:
// what readAt0() into a DecimalTextSize buffer and then parseDecimal() give,
// without the copy and the second walk, as a tick reads two of these each
// second. 0, the read's errno, or EINVAL when the text is not a count.
int readDecimalAt0(int fd, std::uint64_t& value);

// Opens a regular file for reading; EINVAL for a FIFO, a device or a folder. A FIFO or device
// planted where a value is expected could block the open or the read forever, or act on being
// opened, so the type is checked before the open, the open never waits, and the check is made again
// on what was opened.
SysResult<UniqueFd> openRegular(const char* path);
// The same for a path relative to an open folder.
SysResult<UniqueFd> openRegularAt(int dirFd, const char* path);

// Opens `path` as openRegular() does, reads it as readAt0() does and closes
// it again.
SysResult<std::size_t> readFile(const char* path, char* buf, std::size_t size);
SysResult<std::size_t> readFileAt(int dirFd, const char* path, char* buf, std::size_t size);

// A decimal count ("1234"); nothing for anything else.
std::optional<std::uint64_t> parseDecimal(const char* text);

// The interface flags as sysfs prints them ("0x1091"); nothing for anything else.
std::optional<std::uint64_t> parseHex(const char* text);

} // namespace tevrin::sysfs
