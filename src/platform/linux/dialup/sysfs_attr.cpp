/*
 * Reads small attribute files and turns their text into numbers. readFile() opens, reads and
 * closes in one call, by way of openRegularAt() and readAt0(). A descriptor that is kept open can
 * go to readAt0() or readDecimalAt0() repeatedly, since pread() at offset 0 neither uses nor moves
 * the file position. parseDecimal() and parseHex() work on NUL-terminated text such as readAt0()
 * leaves.
 */
#include "platform/linux/dialup/sysfs_attr.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tevrin::sysfs {

SysResult<std::size_t> readAt0(int fd, char* buf, std::size_t size)
{
    // There would be no room for the NUL, and size - 1 would wrap around to a huge count.
    if (size == 0)
        return SysError{EINVAL};
    // sysfs hands out a whole attribute in one read from offset 0, and so does a
    // small plain file; one call keeps the per-read cost at one syscall.
    ssize_t n = 0;
    do {
        n = pread(fd, buf, size - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return SysError{errno};
    auto got = static_cast<std::size_t>(n);
    // Text of nothing but whitespace shrinks to an empty string, which is returned as a success of
    // length 0.
    while (got > 0 && (buf[got - 1] == '\n' || buf[got - 1] == ' ' || buf[got - 1] == '\t' ||
                       buf[got - 1] == '\r'))
        --got;
    buf[got] = '\0';
    return got;
}

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isTrailingSpace(char c)
{
    return c == '\n' || c == ' ' || c == '\t' || c == '\r';
}
} // namespace

int readDecimalAt0(int fd, std::uint64_t& value)
{
    char buf[DecimalTextSize];
    ssize_t n = 0;
    do {
        n = pread(fd, buf, sizeof buf - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    const char* p = buf;
    const char* const end = buf + n;
    std::uint64_t v = 0;
    // No 19 digits overflow 64 bits; only a 20th may.
    for (const char* const safe = n < 19 ? end : buf + 19; p != safe && isDigit(*p); ++p)
        v = v * 10 + static_cast<unsigned>(*p - '0');
    // Digits are left here only after 19 were taken. 18446744073709551615 still passes, while the
    // same number ending in 6 overflows in the addition.
    for (; p != end && isDigit(*p); ++p) {
        if (__builtin_mul_overflow(v, 10U, &v) ||
            __builtin_add_overflow(v, static_cast<unsigned>(*p - '0'), &v))
            return EINVAL;
    }
    // No digit at the front: the text is empty or begins with something else, such as a minus sign
    // or a space.
    if (p == buf)
        return EINVAL;
    // A NUL ends the text as it ends parseDecimal()'s; else only the line's
    // end may follow, which sysfs makes one newline.
    if (p != end && *p != '\0' && !(*p == '\n' && p + 1 == end)) {
        // "42 \n" gets through here, while "42 7" stops at the 7 and is refused.
        for (; p != end && isTrailingSpace(*p); ++p) {
        }
        if (p != end)
            return EINVAL;
    }
    // Written only on success, so the caller's value survives every failure.
    value = v;
    return 0;
}

SysResult<UniqueFd> openRegular(const char* path)
{
    return openRegularAt(AT_FDCWD, path);
}

SysResult<UniqueFd> openRegularAt(int dirFd, const char* path)
{
    struct stat st {};
    // With no flags fstatat() follows symbolic links, so a link to a regular file is accepted.
    if (fstatat(dirFd, path, &st, 0) != 0)
        return SysError{errno};
    if (!S_ISREG(st.st_mode))
        return SysError{EINVAL};
    // If a swap puts something else here, O_NONBLOCK keeps a FIFO from waiting for a writer and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return SysError{errno};
    // It may have been swapped for something else since the stat.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return SysError{EINVAL};
    return SysResult<UniqueFd>(std::move(fd));
}

SysResult<std::size_t> readFile(const char* path, char* buf, std::size_t size)
{
    return readFileAt(AT_FDCWD, path, buf, size);
}

SysResult<std::size_t> readFileAt(int dirFd, const char* path, char* buf, std::size_t size)
{
    const SysResult<UniqueFd> fd = openRegularAt(dirFd, path);
    if (!fd)
        return SysError{fd.error()};
    return readAt0(fd.value().get(), buf, size);
}

std::optional<std::uint64_t> parseDecimal(const char* text)
{
    if (*text == '\0')
        return std::nullopt;
    std::uint64_t v = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. For a digit of 5
        // the limit is 1844674407370955161, so the largest 64-bit value passes; for a 6 it is one
        // lower.
        if (v > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

std::optional<std::uint64_t> parseHex(const char* text)
{
    // The tests run from left to right, so a short text such as "0" stops at its NUL before
    // text[2] is looked at.
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text[2] == '\0')
        return std::nullopt;
    std::uint64_t v = 0;
    for (text += 2; *text != '\0'; ++text) {
        unsigned digit = 0;
        if (*text >= '0' && *text <= '9')
            digit = static_cast<unsigned>(*text - '0');
        else if (*text >= 'a' && *text <= 'f')
            digit = static_cast<unsigned>(*text - 'a' + 10);
        else if (*text >= 'A' && *text <= 'F')
            digit = static_cast<unsigned>(*text - 'A' + 10);
        else
            return std::nullopt;
        // The shift would push out any of the top four bits. Leading zeros don't count towards the
        // limit; "0x1091" gives 4241.
        if (v > (UINT64_MAX >> 4))
            return std::nullopt;
        v = (v << 4) | digit;
    }
    return v;
}

} // namespace tevrin::sysfs
