#include "platform/linux/store/settings_paths.h"

#include <QFile>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tevrin {

namespace {

QString homeFromPasswd()
{
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

// The XDG base folder `xdg` names, or `inHome` in the home folder.
QString baseFolderFrom(const QString& xdg, const QString& home, QLatin1String inHome)
{
    // Relative paths in the XDG variables are to be ignored.
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg;
    QString base = home.isEmpty() ? homeFromPasswd() : home;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return (base == QLatin1String("/") ? QString() : base) + inHome;
}

} // namespace

QString configHomeFrom(const QString& xdgConfigHome, const QString& home)
{
    return baseFolderFrom(xdgConfigHome, home, QLatin1String("/.config"));
}

QString configHome()
{
    return configHomeFrom(qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME"));
}

QString cacheHomeFrom(const QString& xdgCacheHome, const QString& home)
{
    return baseFolderFrom(xdgCacheHome, home, QLatin1String("/.cache"));
}

QString cacheHome()
{
    return cacheHomeFrom(qEnvironmentVariable("XDG_CACHE_HOME"), qEnvironmentVariable("HOME"));
}

QString defaultHivePath()
{
    return configHome() + QStringLiteral("/tevrin/registry.reg");
}

QString defaultAutostartFolder()
{
    return configHome() + QStringLiteral("/autostart");
}

QString currentExecutablePath()
{
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return QFile::decodeName(QByteArray(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace tevrin
