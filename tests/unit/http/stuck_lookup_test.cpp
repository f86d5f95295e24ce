// A fetch stuck in its name lookup must not keep the program from exiting.
#include "unit/http/stuck_lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tevrin::test {
namespace {

struct ChildRun {
    bool exited = false;
    int exitCode = -1;
    QString output;
};

// Runs this test program as a child. The limit only catches a child that
// never exits: its lookup never returns, so waiting on it would wait forever.
ChildRun runChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    QElapsedTimer clock;
    clock.start();
    run.exited = child.waitForFinished(120'000) && child.exitStatus() == QProcess::NormalExit;
    if (!run.exited) {
        child.kill();
        child.waitForFinished();
    }
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    std::printf("child %s ran %lld ms\n", qPrintable(arguments.join(' ')),
                static_cast<long long>(clock.elapsed()));
    return run;
}

struct InjectedCase {
    const char* mode;
    const char* output;
};

void PrintTo(const InjectedCase& c, std::ostream* os)
{
    *os << c.mode;
}

class StuckInjectedLookup : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(StuckInjectedLookup, TheProcessStillExits)
{
    const ChildRun run = runChild({InjectedChildFlag, GetParam().mode});
    ASSERT_TRUE(run.exited) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.toStdString(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StuckInjectedLookup,
    ::testing::Values(InjectedCase{"interrupt", "lookup entered\nfinished 301: Interrupted\n"},
                      InjectedCase{"destroy", "lookup entered\n"}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST(StuckSystemLookup, TheProcessStillExits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for its own network and mount namespaces";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resolvConf = dir.filePath(QStringLiteral("resolv.conf"));
    QFile file(resolvConf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A silent server and a patient resolver: the lookup hangs for minutes.
    file.write("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
    file.close();

    const ChildRun run = runChild({SystemChildFlag, resolvConf});
    if (run.exitCode == ChildCannotRun)
        GTEST_SKIP() << "cannot make a stuck lookup here: " << run.output.toStdString();
    ASSERT_TRUE(run.exited) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.toStdString(), "query seen\nfinished 301: Interrupted\n");
}

} // namespace
} // namespace tevrin::test
