#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tevrin {

// The entry that makes the desktop start this program when the user logs in:
// "Tevrin.desktop" in the XDG autostart folder, naming the program's file.
class Autostart {
public:
    // folder: usually defaultAutostartFolder(); programPath: the absolute path
    // of the program's file (currentExecutablePath()).
    Autostart(QString folder, QString programPath)
        : folder_(std::move(folder)), programPath_(std::move(programPath))
    {
    }

    // Writes the entry (making the folder when missing) or deletes it, at
    // once. Failures are not reported beyond the answer; deleting an entry
    // that is not there succeeds.
    bool setEntry(bool present);

    QString entryPath() const;

    // The entry's text for a program path; nothing for a path that is not
    // absolute or holds control characters, which an Exec line cannot carry.
    static std::optional<QByteArray> desktopEntry(const QString& programPath);

    // The path as one Exec argument: in double quotes, with '"', '`', '$'
    // and '\' escaped by a backslash and '%' doubled, then with each '\'
    // doubled again for the desktop file's string syntax.
    static QString execValue(const QString& programPath);

private:
    QString folder_;
    QString programPath_;
};

} // namespace tevrin
