#pragma once

#include "core/ports/autostart_entry.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tevrin {

// The entry that makes the desktop start this program when the user logs in:
// "Tevrin.desktop" in the XDG autostart folder, naming the program's file.
class Autostart : public AutostartEntry {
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

    // The port: the path as UTF-8, and setEntry() as write() and remove().
    std::string programPath() const override { return programPath_.toStdString(); }
    bool canNameProgram() const override { return canName(programPath_); }
    bool write() override { return setEntry(true); }
    bool remove() override { return setEntry(false); }
    // Anything under the entry's name counts, a link that leads nowhere too.
    bool present() const override;

    // Whether an Exec line can name the program: its path is absolute and
    // holds no control character and no U+FFFD, which is what reading a path
    // that is not UTF-8 leaves of the bytes that were not (an entry holding
    // it would name a program that does not exist).
    static bool canName(const QString& programPath);

    // The entry's text for a program path; nothing for a path it cannot name.
    static std::optional<QByteArray> desktopEntry(const QString& programPath);

    // The path as one Exec argument: in double quotes, with '"', '`', '$'
    // and '\' escaped by a backslash and '%' doubled, then with each '\'
    // doubled again for the desktop file's string syntax.
    static QString execValue(const QString& programPath);

    // A text as a desktop file string (TryExec): each '\' doubled, and a
    // blank at its end written "\s".
    static QString stringValue(const QString& text);

private:
    QString folder_;
    QString programPath_;
};

} // namespace tevrin
