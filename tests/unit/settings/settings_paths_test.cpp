/*
 * Tests the functions that turn an XDG value and a home folder into a config or cache folder,
 * first with values passed in, then through the default paths that read the real environment. The
 * environment test changes XDG_CONFIG_HOME for the whole process, so it puts the old value back at
 * its end. The last test looks at the running program's own path.
 */
#include "platform/linux/store/settings_paths.h"

#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

TEST(SettingsPaths, ConfigAndCacheHomesFollowTheXdgRules)
{
    struct Row {
        const char* xdg;
        const char* home;
        const char* inHome; // what the folder is in the home folder
    };
    // A trailing slash on the home folder must not double: a home of "/" leaves an empty prefix,
    // so the expected config folder is "/.config".
    const Row rows[] = {
        {"/xdg/base", "/home/u", nullptr},
        {"", "/home/u", "/home/u"},
        {"relative/base", "/home/u", "/home/u"}, // relative values are ignored
        {"", "/home/u/", "/home/u"},
        {"", "/", ""},
    };
    const struct {
        QString (*from)(const QString&, const QString&);
        const char* name;
    } homes[] = {{configHomeFrom, "/.config"}, {cacheHomeFrom, "/.cache"}};
    for (const auto& base : homes) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(base.name) + " " + row.xdg + " | " + row.home);
            const QString expected = row.inHome == nullptr
                                         ? QString::fromUtf8(row.xdg)
                                         : QString::fromUtf8(row.inHome) + QLatin1String(base.name);
            EXPECT_EQ(base.from(QString::fromUtf8(row.xdg), QString::fromUtf8(row.home)), expected);
        }
    }
}

TEST(SettingsPaths, DefaultsComeFromTheEnvironment)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, which is what the isNull check below tells apart.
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
    // This is the test executable's own name, so renaming that target means changing it here.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("unit_settings"));
}

} // namespace
} // namespace tevrin
