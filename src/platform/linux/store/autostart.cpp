#include "platform/linux/store/autostart.h"

#include "platform/linux/store/posix_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevrin {

namespace {

constexpr char EntryName[] = "Tevrin.desktop";

} // namespace

QString Autostart::execValue(const QString& programPath)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += c;
    }
    quoted += QLatin1Char('"');
    // The value is itself a desktop file string, where "\" escapes.
    return stringValue(quoted);
}

QString Autostart::stringValue(const QString& text)
{
    QString value = text;
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Readers may trim blanks at the end of a line, but not an escaped one.
    if (value.endsWith(QLatin1Char(' ')))
        value.replace(value.size() - 1, 1, QStringLiteral("\\s"));
    return value;
}

bool Autostart::canName(const QString& programPath)
{
    if (!programPath.startsWith(QLatin1Char('/')))
        return false;
    for (QChar c : programPath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            return false;
    return true;
}

std::optional<QByteArray> Autostart::desktopEntry(const QString& programPath)
{
    if (!canName(programPath))
        return std::nullopt;
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Tevrin\n"
                      "Comment=Keeps a dial-up connection from being dropped for idleness\n";
    text += "Exec=" + execValue(programPath).toUtf8() + '\n';
    // A launcher skips the entry once the program is gone, instead of
    // failing to start it at every login.
    text += "TryExec=" + stringValue(programPath).toUtf8() + '\n';
    text += "Icon=tevrin\n"; // the name packaging installs the icons under
    // Start after the panel, so the tray is there for the icon.
    text += "Terminal=false\n"
            "X-GNOME-Autostart-Delay=5\n"
            "X-KDE-autostart-after=panel\n"
            "X-LXQt-Need-Tray=true\n";
    return text;
}

QString Autostart::entryPath() const
{
    return folder_ + QLatin1Char('/') + QLatin1String(EntryName);
}

bool Autostart::present() const
{
    const SysResult<UniqueFd> folder = openFolder(folder_);
    struct stat st {};
    return folder && ::fstatat(folder.value().get(), EntryName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Autostart::setEntry(bool present)
{
    if (!present) {
        const SysResult<UniqueFd> folder = openFolder(folder_);
        if (!folder)
            return folder.error() == ENOENT;
        return ::unlinkat(folder.value().get(), EntryName, 0) == 0 || errno == ENOENT;
    }
    const std::optional<QByteArray> text = desktopEntry(programPath_);
    if (!text || !makeFolders(folder_, 0700))
        return false;
    const SysResult<UniqueFd> folder = openFolder(folder_);
    return folder && replaceFileAt(folder.value().get(), EntryName, *text, 0644);
}

} // namespace tevrin
