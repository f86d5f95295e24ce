/*
 * Runs the sysfs reading helpers over tables of texts and over real files made in temporary
 * directories. The parsers are checked alone; the readers go from a path or an open descriptor,
 * through the caller's buffer, to a length or an errno. The count reader must then agree with
 * reading and parsing done as two steps, and the last test tries pipes, links, a folder and a
 * device.
 */
#include "block_guard.h"
#include "platform/linux/dialup/sysfs_attr.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin::sysfs {
namespace {

// A read's length, or minus its errno, so one expectation checks both.
int lengthOrError(const SysResult<std::size_t>& read)
{
    // Errno values are positive, so a failure comes out below zero and cannot pass for a length.
    return read ? static_cast<int>(read.value()) : -read.error();
}

TEST(SysfsAttr, ParsesDecimalCounts)
{
    // The largest count that fits is 2^64 - 1; one more must be refused, not wrap round to 0. "12
    // " is refused because the parser trims nothing: the readers do that first.
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 0},
        {"512", 512},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"12 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SysfsAttr, ParsesHexFlags)
{
    // The prefix is required, with at least one digit after it, in either case. Sixteen f's fill
    // the 64 bits; 2^64 is the first value too large.
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0x1091", 0x1091},
        {"0x0", 0},
        {"0xAbC", 0xabc},
        {"0xffffffffffffffff", UINT64_MAX},
        {"0x10000000000000000", std::nullopt},
        {"0x", std::nullopt},
        {"1091", std::nullopt},
        {"0x10g", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseHex(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SysfsAttr, ReadsFromTheStartEachTimeAndTrimsTheLineEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("value")).toStdString();
    std::ofstream(path) << "1234\n";

    char buf[16];
    EXPECT_EQ(lengthOrError(readFile(path.c_str(), buf, sizeof buf)), 4);
    EXPECT_STREQ(buf, "1234");

    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(lengthOrError(readAt0(fd, buf, sizeof buf)), 4);
    std::ofstream(path) << "987654 \n";
    // The rewrite truncates the same file, which fd still refers to. Its eight bytes lose the
    // space and the newline, leaving 6; a read going on after the first five bytes would find only
    // "4".
    EXPECT_EQ(lengthOrError(readAt0(fd, buf, sizeof buf)), 6);
    EXPECT_STREQ(buf, "987654");
    // A value longer than the buffer is cut, never overrun.
    EXPECT_EQ(lengthOrError(readAt0(fd, buf, 4)), 3);
    EXPECT_STREQ(buf, "987");
    close(fd);

    EXPECT_EQ(lengthOrError(readFile(dir.filePath(QStringLiteral("missing")).toUtf8().constData(),
                                     buf, sizeof buf)),
              -ENOENT);
}

TEST(SysfsAttr, ReadsACountInOneGoAsReadingAndParsingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("count")).toStdString();
    // Row: the file's bytes; the count, or nothing when it is not one.
    const struct {
        // Some rows hold zero bytes, which a C string could not carry. The text ends at the first
        // of them: "12\0x" counts as 12, and a leading one leaves nothing to parse.
        std::string bytes;
        // Overlong text is cut before it is parsed, so the row expecting 1 loses the 2345 after
        // it, while 31 sevens are still too large for 64 bits.
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0\n", 0},
        {"372344496582\n", 372344496582},
        {"9999999999999999999\n", 9999999999999999999u},
        {"18446744073709551615\n", UINT64_MAX},
        {"18446744073709551616\n", std::nullopt},
        {"99999999999999999999\n", std::nullopt},
        {"512", 512},
        {"512 \t\r\n\n", 512},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {" 512\n", std::nullopt},
        {"5 12\n", std::nullopt},
        {"512\n7", std::nullopt},
        {"-1\n", std::nullopt},
        {"0x10\n", std::nullopt},
        {"12a\n", std::nullopt},
        {std::string("12\0x\n", 5), 12},
        {std::string("\0"
                     "12\n",
                     4),
         std::nullopt},
        // Longer than a value's buffer: the text is cut there, as a read into it is.
        {std::string(31, '7') + "x\n", std::nullopt},
        {std::string(40, ' '), std::nullopt},
        {"00000000000000000000000000000012345\n", 1},
        {"0000000000000000000000000000012\n", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.bytes << "\" (" << c.bytes.size() << " bytes)");
        {
            // The block closes the stream, and so flushes it, before the file is opened for
            // reading.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        // No row has this count, so finding it still here after a failure shows that nothing was
        // written.
        std::uint64_t value = 424242;
        const int err = readDecimalAt0(fd.get(), value);
        EXPECT_EQ(err == 0 ? std::optional<std::uint64_t>(value) : std::nullopt, c.value);
        EXPECT_EQ(err, c.value ? 0 : EINVAL);
        if (!c.value) {
            EXPECT_EQ(value, 424242u) << "a failed read wrote the count";
        }
        // The same answer as the two steps it stands for.
        char text[DecimalTextSize];
        const SysResult<std::size_t> read = readAt0(fd.get(), text, sizeof text);
        ASSERT_TRUE(read);
        EXPECT_EQ(parseDecimal(text), c.value);
    }
    // A read that fails gives its errno.
    std::uint64_t value = 0;
    EXPECT_EQ(readDecimalAt0(-1, value), EBADF);
    const int folder = open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // A folder opens for reading but cannot be read as a file; that error must stay apart from the
    // EINVAL of a bad text.
    EXPECT_EQ(readDecimalAt0(folder, value), EISDIR);
    close(folder);
}

TEST(SysfsAttr, TakesOnlyRegularFilesAndNeverWaits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char* name) {
        return dir.filePath(QLatin1String(name)).toStdString();
    };
    std::ofstream(path("value")) << "42\n";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("fed-fifo").c_str(), 0600), 0);
    // A writer holds this one open with data waiting, so it would not block.
    const int writer = open(path("fed-fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "7\n", 2), 2);
    ASSERT_EQ(symlink(path("value").c_str(), path("link-to-value").c_str()), 0);
    ASSERT_EQ(symlink(path("fifo").c_str(), path("link-to-fifo").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);

    const struct {
        std::string path;
        int result;
    } cases[] = {
        {path("value"), 2},          {path("link-to-value"), 2},      {path("fifo"), -EINVAL},
        {path("fed-fifo"), -EINVAL}, {path("link-to-fifo"), -EINVAL}, {path("folder"), -EINVAL},
        {"/dev/zero", -EINVAL},      {path("missing"), -ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char buf[16] = "untouched";
        const test::BlockGuard guard;
        // The fed pipe and /dev/zero could be read without waiting, so their EINVAL shows that the
        // kind of file decides, not whether a read would block. A link gets the result of its
        // target.
        EXPECT_EQ(lengthOrError(readFile(c.path.c_str(), buf, sizeof buf)), c.result);
        if (c.result >= 0) {
            EXPECT_STREQ(buf, "42");
        }
        const SysResult<UniqueFd> fd = openRegular(c.path.c_str());
        // The opener must succeed for exactly the paths readFile could read; value() is reached
        // only on success.
        EXPECT_EQ(fd && fd.value().valid(), c.result >= 0);
    }
    // Closed only after the last row, since a pipe's waiting data is lost once its last descriptor
    // closes.
    close(writer);
}

} // namespace
} // namespace tevrin::sysfs
