#pragma once

#include <QString>

namespace tevrin {

// $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config
// (the home folder from the password database when HOME is unset).
QString configHomeFrom(const QString& xdgConfigHome, const QString& home);
QString configHome();

// $XDG_CACHE_HOME, or $HOME/.cache, by the same rules.
QString cacheHomeFrom(const QString& xdgCacheHome, const QString& home);
QString cacheHome();

// $XDG_CONFIG_HOME/tevrin/registry.reg: the file that holds this user's
// HKEY_CURRENT_USER.
QString defaultHivePath();

// $XDG_CONFIG_HOME/autostart: where desktops look for entries to start at login.
QString defaultAutostartFolder();

// The running program's file, as the kernel reports it (/proc/self/exe).
QString currentExecutablePath();

} // namespace tevrin
