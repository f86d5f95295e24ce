/*
 * Checks SysResult, which carries either a value or the errno of a failure, and sysResult, which
 * makes the void form from a bool and the current errno. Results are built from a value, from
 * failure() and from a SysError, then read back through each accessor. Success is a state of its
 * own throughout, not inferred from the value or the number, since 0 can turn up on either side.
 */
#include "platform/linux/posix/sys_result.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tevrin {
namespace {

TEST(SysResult, KeepsAValueApartFromAnErrno)
{
    struct Case {
        const char* name;
        SysResult<int> result;
        bool ok;
        // Also 0 for a success, so error() alone cannot tell a success from a failure that carries
        // 0.
        int error;
        int value; // only when ok
    };
    // A value that looks like an errno, or like 0, is still a value; a
    // failure is a failure even when it carries 0.
    const Case cases[] = {
        {"value 0", SysResult<int>(0), true, 0, 0},
        {"value -1", SysResult<int>(-1), true, 0, -1},
        {"value EAGAIN", SysResult<int>(EAGAIN), true, 0, EAGAIN},
        {"failure EAGAIN", SysResult<int>::failure(EAGAIN), false, EAGAIN, 0},
        {"failure EBADF", SysResult<int>::failure(EBADF), false, EBADF, 0},
        {"failure 0", SysResult<int>::failure(0), false, 0, 0},
        {"SysError EIO", SysError{EIO}, false, EIO, 0},
        {"SysError 0", SysError{0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ok(), c.ok) << c.name;
        EXPECT_EQ(static_cast<bool>(c.result), c.ok) << c.name;
        EXPECT_EQ(c.result.error(), c.error) << c.name;
        // No row has the value -7, so getting it back shows that the fallback was used.
        EXPECT_EQ(c.result.valueOr(-7), c.ok ? c.value : -7) << c.name;
        // Braced: the macro is an if/else of its own.
        if (c.ok) {
            EXPECT_EQ(c.result.value(), c.value) << c.name;
        }
    }
}

TEST(SysResult, TestsAsTrueForAFalseValue)
{
    // The result converts to whether the call worked, and value() gives what it answered; here the
    // two differ.
    const SysResult<bool> no = false;
    EXPECT_TRUE(no);
    EXPECT_FALSE(no.value());
    EXPECT_FALSE(SysResult<bool>::failure(EINTR));
}

TEST(SysResult, HoldsTypesWithoutADefaultOrACopy)
{
    // Without a default constructor, the failure below compiles only if SysResult needs no
    // Descriptor to hold an error.
    struct Descriptor {
        explicit Descriptor(int number) : fd(number) {}
        int fd;
    };
    const SysResult<Descriptor> opened = Descriptor(7);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().fd, 7);
    EXPECT_EQ(SysResult<Descriptor>::failure(EMFILE).error(), EMFILE);

    SysResult<std::unique_ptr<std::string>> owned = std::make_unique<std::string>("page");
    ASSERT_TRUE(owned);
    // A unique_ptr cannot be copied, so value() has to give a reference into owned that can be
    // moved from.
    const std::unique_ptr<std::string> taken = std::move(owned.value());
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, "page");
}

TEST(SysResult, TellsHowACallWithNoValueWent)
{
    struct Case {
        const char* name;
        SysResult<void> result;
        bool ok;
        int error;
    };
    // sysResult(false) takes errno at the time of the call, so it is set directly before, and the
    // result is stored before errno is written again.
    errno = EACCES;
    const SysResult<void> leftByFailure = sysResult(false);
    errno = EACCES; // left over from an earlier call: a success ignores it
    const SysResult<void> leftBySuccess = sysResult(true);
    const Case cases[] = {
        {"success", SysResult<void>(), true, 0},
        {"failure ENOSPC", SysResult<void>::failure(ENOSPC), false, ENOSPC},
        {"failure 0", SysResult<void>::failure(0), false, 0},
        {"SysError EROFS", SysError{EROFS}, false, EROFS},
        {"failed call", leftByFailure, false, EACCES},
        {"succeeded call", leftBySuccess, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.ok(), c.ok);
        EXPECT_EQ(static_cast<bool>(c.result), c.ok);
        EXPECT_EQ(c.result.error(), c.error);
    }
}

} // namespace
} // namespace tevrin
