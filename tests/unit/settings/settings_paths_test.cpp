#include "platform/linux/store/settings_paths.h"

#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

TEST(SettingsPaths, ConfigHomeFollowsTheXdgRules)
{
    struct Row {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/xdg/config", "/home/u", "/xdg/config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/config", "/home/u", "/home/u/.config"}, // relative values are ignored
        {"", "/home/u/", "/home/u/.config"},
        {"", "/", "/.config"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(configHomeFrom(QString::fromUtf8(row.xdg), QString::fromUtf8(row.home)),
                  QString::fromUtf8(row.expected))
            << row.xdg << " | " << row.home;
}

TEST(SettingsPaths, DefaultsComeFromTheEnvironment)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(defaultHivePath(), QStringLiteral("/cfg/tevrin/registry.reg"));
    EXPECT_EQ(defaultAutostartFolder(), QStringLiteral("/cfg/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultHivePath(), configHomeFrom({}, qEnvironmentVariable("HOME")) +
                                     QStringLiteral("/tevrin/registry.reg"));
    if (!old.isNull())
        qputenv("XDG_CONFIG_HOME", old);
}

TEST(SettingsPaths, ExecutablePathIsThisProgram)
{
    const QString path = currentExecutablePath();
    EXPECT_TRUE(path.startsWith(QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("settings_test"));
}

} // namespace
} // namespace tevrin
