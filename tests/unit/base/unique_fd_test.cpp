/*
 * Checks that UniqueFd closes the descriptor it owns once and leaves others alone. Each row gets a
 * fresh pipe with an owner for either end, acts on the owners, then asks the system which numbers
 * are open, first while the owners live and again after they are gone. A separate test covers
 * close() on an owner that holds nothing.
 */
#include "platform/linux/posix/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace tevrin {
namespace {

// F_GETFD changes nothing and fails with EBADF when the number is not open. errno is read only
// after a -1, so it needs no clearing.
bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST(UniqueFd, ClosesWhatItOwnsOnceAndNothingElse)
{
    struct Case {
        const char* name;
        // Works on owners of the two ends of a pipe; `a` and `b` are the
        // descriptor numbers.
        std::function<void(UniqueFd& first, UniqueFd& second, int a, int b)> act;
        // As things stand right after act, with both owners still alive.
        bool aOpen;
        bool bOpen;
        // An index into held below, because the real numbers exist only once the pipe is made.
        int firstHolds; // 0: nothing, 1: a, 2: b
    };
    const Case cases[] = {
        {"left alone", [](UniqueFd&, UniqueFd&, int, int) {}, true, true, 1},
        {"reset to nothing", [](UniqueFd& f, UniqueFd&, int, int) { f.reset(); }, false, true, 0},
        {"reset to the other", [](UniqueFd& f, UniqueFd& s, int, int) { f.reset(s.release()); },
         false, true, 2},
        {"reset to what it holds", [](UniqueFd& f, UniqueFd&, int a, int) { f.reset(a); }, true,
         true, 1},
        {"moved onto", [](UniqueFd& f, UniqueFd& s, int, int) { f = std::move(s); }, false, true,
         2},
        {"moved onto itself",
         [](UniqueFd& f, UniqueFd&, int, int) {
             // The alias avoids the warning compilers give for a plain f = std::move(f).
             UniqueFd& same = f;
             f = std::move(same);
         },
         true, true, 1},
        {"moved out",
         [](UniqueFd& f, UniqueFd&, int, int) {
             // taken closes the descriptor as this lambda ends, so a is already closed while first
             // still lives.
             const UniqueFd taken(std::move(f));
             EXPECT_FALSE(f.valid());
         },
         false, true, 0},
        {"released", [](UniqueFd& f, UniqueFd&, int, int) { EXPECT_GE(f.release(), 0); }, true,
         true, 0},
        {"closed", [](UniqueFd& f, UniqueFd&, int, int) { EXPECT_TRUE(f.close()); }, false, true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const int a = ends[0];
        const int b = ends[1];
        {
            // The owners sit in an inner scope so that their destructors run before the second
            // round of checks.
            UniqueFd first(a);
            UniqueFd second(b);
            c.act(first, second, a, b);
            EXPECT_EQ(isOpen(a), c.aOpen);
            EXPECT_EQ(isOpen(b), c.bOpen);
            const int held[] = {-1, a, b};
            EXPECT_EQ(first.get(), held[c.firstHolds]);
            EXPECT_EQ(first.valid(), c.firstHolds != 0);
        }
        // Whatever the owners still held is closed now; what was given up is not.
        const bool released = std::string_view(c.name) == "released";
        EXPECT_EQ(isOpen(a), released);
        EXPECT_FALSE(isOpen(b));
        // After release() no owner is left to close this end, so the test must, or the descriptor
        // leaks.
        if (released)
            ::close(a);
    }
}

TEST(UniqueFd, CloseReportsAFailure)
{
    UniqueFd none;
    // Cleared so that EBADF has to come from this close().
    errno = 0;
    const SysResult<void> closed = none.close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error(), EBADF);
}

} // namespace
} // namespace tevrin
