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
    return read ? static_cast<int>(read.value()) : -read.error();
}

TEST(SysfsAttr, ParsesDecimalCounts)
{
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
        EXPECT_EQ(lengthOrError(readFile(c.path.c_str(), buf, sizeof buf)), c.result);
        if (c.result >= 0) {
            EXPECT_STREQ(buf, "42");
        }
        const SysResult<UniqueFd> fd = openRegular(c.path.c_str());
        EXPECT_EQ(fd && fd.value().valid(), c.result >= 0);
    }
    close(writer);
}

} // namespace
} // namespace tevrin::sysfs
