#include "idlewatch/dialup/sysfs_attr.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin::sysfs {

int readAt0(int fd, char* buf, std::size_t size)
{
    if (size == 0) {
        return -EINVAL;
    }
    // sysfs hands out a whole attribute in one read from offset 0, and so does a
    // small plain file; one call keeps the per-read cost at one syscall.
    ssize_t n = 0;
    do {
        n = pread(fd, buf, size - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return -errno;
    }
    auto got = static_cast<std::size_t>(n);
    while (got > 0 && (buf[got - 1] == '\n' || buf[got - 1] == ' ' || buf[got - 1] == '\t' ||
                       buf[got - 1] == '\r')) {
        --got;
    }
    buf[got] = '\0';
    return static_cast<int>(got);
}

int openRegular(const char* path)
{
    return openRegularAt(AT_FDCWD, path);
}

int openRegularAt(int dirFd, const char* path)
{
    struct stat st {};
    if (fstatat(dirFd, path, &st, 0) != 0) {
        return -errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return -EINVAL;
    }
    const int fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -errno;
    }
    // It may have been swapped for something else since the stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -EINVAL;
    }
    return fd;
}

int readFile(const char* path, char* buf, std::size_t size)
{
    return readFileAt(AT_FDCWD, path, buf, size);
}

int readFileAt(int dirFd, const char* path, char* buf, std::size_t size)
{
    const int fd = openRegularAt(dirFd, path);
    if (fd < 0) {
        return fd;
    }
    const int n = readAt0(fd, buf, size);
    close(fd);
    return n;
}

bool parseDecimal(const char* text, std::uint64_t& value)
{
    if (*text == '\0') {
        return false;
    }
    std::uint64_t v = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        if (v > (UINT64_MAX - digit) / 10) {
            return false;
        }
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool parseHex(const char* text, std::uint64_t& value)
{
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text[2] == '\0') {
        return false;
    }
    std::uint64_t v = 0;
    for (text += 2; *text != '\0'; ++text) {
        unsigned digit = 0;
        if (*text >= '0' && *text <= '9') {
            digit = static_cast<unsigned>(*text - '0');
        } else if (*text >= 'a' && *text <= 'f') {
            digit = static_cast<unsigned>(*text - 'a' + 10);
        } else if (*text >= 'A' && *text <= 'F') {
            digit = static_cast<unsigned>(*text - 'A' + 10);
        } else {
            return false;
        }
        if (v > (UINT64_MAX >> 4)) {
            return false;
        }
        v = (v << 4) | digit;
    }
    value = v;
    return true;
}

} // namespace tevrin::sysfs
