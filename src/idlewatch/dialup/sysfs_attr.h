#pragma once

#include <cstddef>
#include <cstdint>

// Small helpers for reading sysfs attribute files without touching the heap:
// the text goes into the caller's buffer, numbers are parsed in place.
namespace tevrin::sysfs {

// Reads a small attribute (up to size - 1 bytes) from offset 0 of an open
// descriptor; sysfs makes a fresh value at each read from the start. Trailing
// whitespace is cut and the text NUL-terminated. Returns its length, or -errno.
int readAt0(int fd, char* buf, std::size_t size);

// Opens `path`, reads it as readAt0() does and closes it again.
int readFile(const char* path, char* buf, std::size_t size);

// A decimal count ("1234"); false for anything else.
bool parseDecimal(const char* text, std::uint64_t& value);

// The interface flags as sysfs prints them ("0x1091"); false for anything else.
bool parseHex(const char* text, std::uint64_t& value);

} // namespace tevrin::sysfs
