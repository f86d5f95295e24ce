// The end of the session as the program hears of it: signals and the
// session manager's quit, on the UI thread.
#include "shell/qt/session_end.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

// Runs the event loop until the spy has seen a signal or ms have passed.
bool waitFor(const QSignalSpy& spy, int ms)
{
    QDeadlineTimer deadline(ms);
    while (spy.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return !spy.isEmpty();
}

TEST(SessionEnd, TermHupAndIntEndTheSessionOnTheUiThread)
{
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(testing::Message() << "signal " << signo);
        // Whatever the test runner's parent left ignored, the program would hear it.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(signo, &dfl, nullptr);
        SessionEnd end;
        QSignalSpy ended(&end, &SessionEnd::endRequested);
        ASSERT_EQ(raise(signo), 0);
        EXPECT_TRUE(waitFor(ended, 2000)) << "signal " << signo;
    }
}

TEST(SessionEnd, ASignalTheParentIgnoredStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGHUP, &ignore, &before);
    {
        SessionEnd end;
        QSignalSpy ended(&end, &SessionEnd::endRequested);
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_FALSE(waitFor(ended, 200));
    }
    struct sigaction after {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "left as the parent set it";
}

TEST(SessionEnd, TheSessionManagersQuitEndsTheSessionInsteadOfQuitting)
{
    SessionEnd end;
    QSignalSpy ended(&end, &SessionEnd::endRequested);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(ended.count(), 1);
}

} // namespace
} // namespace tevrin::test
