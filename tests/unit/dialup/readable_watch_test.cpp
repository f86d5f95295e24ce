#include "platform/linux/dialup/readable_watch.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace tevrin {
namespace {

// A watch on the read end of a fresh non-blocking pipe.
class WatchedPipe : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
        if (!watch.start(p[0]))
            GTEST_SKIP() << "io_uring is not available here";
    }

    void TearDown() override
    {
        for (int fd : p)
            if (fd >= 0)
                close(fd);
    }

    int p[2] = {-1, -1};
    ReadableWatch watch;
};

TEST_F(WatchedPipe, SaysMaybeOnlyAfterSomethingCame)
{
    char buf[8];
    const struct {
        const char* step;
        int writes;
        bool readFirst; // empty the pipe before the look
        bool closeWriter;
        bool maybe;
    } steps[] = {
        {"nothing yet", 0, false, false, false},
        {"one write", 1, false, false, true},
        {"the same data still unread", 0, false, false, false},
        {"read, nothing new", 0, true, false, false},
        {"three writes, one look", 3, false, false, true},
        {"then quiet", 0, true, false, false},
        {"the writer closed", 0, false, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        for (int i = 0; i < s.writes; ++i)
            ASSERT_EQ(write(p[1], "x", 1), 1);
        if (s.readFirst) {
            while (read(p[0], buf, sizeof buf) > 0) {
            }
        }
        if (s.closeWriter) {
            close(p[1]);
            p[1] = -1;
        }
        EXPECT_EQ(watch.maybeReadable(), s.maybe);
        EXPECT_TRUE(watch.active());
    }
}

long voluntarySwitches()
{
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// What the watch learns must not wake the thread that sleeps meanwhile: it
// waits for the thread's own next system call.
TEST_F(WatchedPipe, WakesNoSleepingThread)
{
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(write(p[1], "x", 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const long before = voluntarySwitches();
    ASSERT_GE(before, 0);
    // One sleep through all 100 writes, as the event loop sleeps between
    // ticks. A ring that woke its thread broke it about once in three writes;
    // a busy machine adds a few switches of its own.
    poll(nullptr, 0, 300);
    const long woken = voluntarySwitches() - before;
    writer.join();
    EXPECT_LT(woken, 10) << "the sleep was broken " << woken << " times";
    EXPECT_TRUE(watch.maybeReadable());
}

// A ring is a descriptor: with none left to open, the start says so, and the
// watch stays inactive.
TEST(ReadableWatch, StartGivesTheReasonItFailed)
{
    int p[2] = {-1, -1};
    ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0; // no descriptor can be opened now
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    ReadableWatch watch;
    const SysResult<void> started = watch.start(p[0]);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    close(p[0]);
    close(p[1]);
    EXPECT_FALSE(started);
    EXPECT_EQ(started.error(), EMFILE);
    EXPECT_FALSE(watch.active());
    EXPECT_TRUE(watch.maybeReadable());
}

TEST(ReadableWatch, WithoutAStartEveryLookIsMaybe)
{
    ReadableWatch watch;
    EXPECT_FALSE(watch.active());
    EXPECT_TRUE(watch.maybeReadable());
    EXPECT_TRUE(watch.maybeReadable());
}

} // namespace
} // namespace tevrin
