/*
 * Checks the desktop file that Autostart writes for the program, and the calls that write, find
 * and delete it. For the program path, rawValue(), unescaped() and execArguments() undo the
 * writing layer by layer as a desktop would, and what comes out must be the path that went in. A
 * shared table of awkward paths feeds both this round trip and an outside validator. The later
 * tests cover fixed lines, refused input and the same entry reached through the AutostartEntry
 * interface. Each case works in a TempConfig of its own.
 */
#include "hive_test_util.h"
#include "platform/linux/store/autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace tevrin {
namespace {

using test::TempConfig;

// The raw value of a key of a desktop file; nothing when the key is missing
// or given twice.
std::optional<QString> rawValue(const QByteArray& file, const char* key)
{
    // The '=' belongs to the prefix so that a longer key starting with the same letters does not
    // match: asked for "Name", a line "NameX=1" is passed over.
    const QByteArray prefix = QByteArray(key) + '=';
    std::optional<QString> raw;
    for (const QByteArray& line : file.split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        if (raw)
            return std::nullopt;
        raw = QString::fromUtf8(line.mid(prefix.size()));
    }
    return raw;
}

// A desktop file string undone: its escapes "\s", "\n", "\t", "\r" and "\\".
// Nothing when another escape is used.
std::optional<QString> unescaped(const QString& raw)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\')) {
            value += raw[i];
            continue;
        }
        // Steps from the backslash to the letter after it, so the loop's own ++i then passes both.
        // A backslash that ends the value has no letter and breaks the rule.
        if (++i >= raw.size())
            return std::nullopt;
        switch (raw[i].unicode()) {
        case 's':
            value += QLatin1Char(' ');
            break;
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        case '\\':
            value += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return value;
}

// The Exec key of a desktop file, undone by the Desktop Entry rules: first
// the string escapes of the file, then the quoting of the arguments, then
// the "%%" of the field codes. Nothing when a rule is broken.
std::optional<QStringList> execArguments(const QByteArray& file)
{
    // The string escapes are the outermost layer and have to go first. For the path
    // "/tmp/$HOME/x$" a valid line holds \\$ for each dollar: unescaped() makes that \$, and the
    // quote loop below makes it $. A single backslash of a path takes four in the file.
    const std::optional<QString> raw = rawValue(file, "Exec");
    const std::optional<QString> unquoted = raw ? unescaped(*raw) : std::nullopt;
    if (!unquoted)
        return std::nullopt;
    const QString& value = *unquoted;

    QStringList args;
    QString arg;
    // Tells an empty argument from no argument at all: a pair of quotes with nothing between sets
    // it and yields an empty string, while a run of blanks leaves it false and yields nothing.
    bool inArg = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char(' ')) {
            if (inArg)
                args.append(arg);
            arg.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            inArg = true;
            // Starts past the opening quote and ends with i on the closing one, which the outer
            // ++i then passes. The argument is not finished there: text right after the quote
            // joins it, so a"b c"d is one argument, ab cd.
            for (++i;; ++i) {
                if (i >= value.size())
                    return std::nullopt; // not closed
                const QChar q = value[i];
                if (q == QLatin1Char('"'))
                    break;
                if (q == QLatin1Char('\\')) {
                    if (++i >= value.size() || !QStringLiteral("\"`$\\").contains(value[i]))
                        return std::nullopt;
                    arg += value[i];
                } else if (QStringLiteral("`$").contains(q)) {
                    return std::nullopt; // must be escaped inside quotes
                } else {
                    arg += q;
                }
            }
        } else if (QStringLiteral("\t\n'\\><~|&;$*?#()`").contains(c)) {
            return std::nullopt; // reserved outside quotes
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (inArg)
        args.append(arg);

    // Field codes are undone last, on finished arguments, since quotes do not hide a percent sign.
    // "100%%/%%f" becomes "100%/%f", while a lone '%' or a code such as "%f" fails the whole line.
    for (QString& a : args) {
        QString out;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] == QLatin1Char('%')) {
                if (i + 1 >= a.size() || a[i + 1] != QLatin1Char('%'))
                    return std::nullopt; // a field code: not ours
                ++i;
            }
            out += a[i];
        }
        a = out;
    }
    return args;
}

// After a plain path to start with, these strain the layers of the writing: blanks, quotes,
// dollars, backslashes, percent signs, shell characters, letters outside ASCII, and a blank at the
// end that a trimming reader would lose.
const QString Paths[] = {
    QStringLiteral("/usr/bin/tevrin"),
    QStringLiteral("/opt/My Programs/tevrin"),
    QStringLiteral("/home/a\"b/te vrin"),
    QStringLiteral("/tmp/$HOME/x$"),
    QStringLiteral("/tmp/back\\slash\\/tevrin"),
    QStringLiteral("/tmp/`id`/tevrin"),
    QStringLiteral("/tmp/100%/%f/tevrin"),
    QStringLiteral("/tmp/it's; here & (there)/t*?#~<>|"),
    QStringLiteral("/tmp/\u00fcn\u00efc\u00f4d\u00e9/\u6f22\u5b57"),
    QStringLiteral("/tmp/  two blanks  /tevrin "),
};

// Takes each path out to the file and back by two keys with different rules. Exec must come back
// as a list of exactly one argument, so a blank that slipped out of the quotes shows up as a
// second one.
TEST(Autostart, ExecAndTryExecGiveBackTheProgramPath)
{
    for (const QString& path : Paths) {
        TempConfig cfg;
        Autostart autostart(cfg.path() + QStringLiteral("/autostart"), path);
        ASSERT_TRUE(autostart.setEntry(true)) << path.toStdString();
        const QByteArray file = test::readFile(autostart.entryPath());
        const std::optional<QStringList> args = execArguments(file);
        ASSERT_TRUE(args) << path.toStdString();
        EXPECT_EQ(*args, QStringList{path}) << path.toStdString();
        // TryExec is a plain string: no quotes, no Exec escapes.
        const std::optional<QString> tryExec = rawValue(file, "TryExec");
        ASSERT_TRUE(tryExec) << path.toStdString();
        EXPECT_EQ(unescaped(*tryExec), path) << path.toStdString();
        // A reader that trims the ends of lines takes nothing from a value.
        for (const QByteArray& line : file.split('\n'))
            EXPECT_FALSE(line.endsWith(' ') || line.endsWith('\t')) << line.toStdString();
    }
}

TEST(Autostart, DesktopFileValidates)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    for (const QString& path : Paths) {
        SCOPED_TRACE(path.toStdString());
        TempConfig cfg;
        Autostart autostart(cfg.path() + QStringLiteral("/autostart"), path);
        ASSERT_TRUE(autostart.setEntry(true));
        QProcess p;
        // The validator's remarks must be caught whichever stream they go to, since the output
        // check below also fails on a hint that leaves the exit code at 0.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(validator, {autostart.entryPath()});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitCode(), 0) << path.toStdString() << ": " << output.toStdString();
        EXPECT_TRUE(output.trimmed().isEmpty())
            << path.toStdString() << ": " << output.toStdString();
    }
}

TEST(Autostart, EntryStartsTheProgramAfterTheTray)
{
    TempConfig cfg;
    Autostart autostart(cfg.path() + QStringLiteral("/autostart"),
                        QStringLiteral("/usr/bin/tevrin"));
    ASSERT_TRUE(autostart.setEntry(true));
    const QList<QByteArray> lines = test::readFile(autostart.entryPath()).split('\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    for (const char* line :
         {"Type=Application", "Name=Tevrin", "Icon=tevrin", "TryExec=/usr/bin/tevrin",
          "X-KDE-autostart-after=panel", "X-LXQt-Need-Tray=true"})
        EXPECT_TRUE(lines.contains(line)) << line;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) {
        return l.startsWith("X-GNOME-Autostart-Delay=");
    }));
    EXPECT_EQ(QFileInfo(autostart.entryPath()).fileName(), QStringLiteral("Tevrin.desktop"));
}

TEST(Autostart, TogglingTwiceWritesThenDeletes)
{
    TempConfig cfg;
    // Neither the autostart folder nor its parent exists yet.
    const QString folder = cfg.path() + QStringLiteral("/config/autostart");
    Autostart autostart(folder, QStringLiteral("/usr/bin/tevrin"));
    EXPECT_TRUE(autostart.setEntry(false)); // nothing there to delete
    ASSERT_TRUE(autostart.setEntry(true));
    EXPECT_TRUE(QFileInfo(autostart.entryPath()).isFile());
    EXPECT_TRUE(autostart.setEntry(true)); // again: replaced in place
    // Hidden files are listed too, so a temporary file left beside the entry would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Tevrin.desktop")});
    ASSERT_TRUE(autostart.setEntry(false));
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Autostart, FailuresAnswerFalseAndLeaveNoFile)
{
    struct Row {
        const char* what;
        QString folder; // under the temporary folder
        QString program;
    };
    const Row rows[] = {
        {"relative program path", QStringLiteral("/autostart"), QStringLiteral("bin/tevrin")},
        {"empty program path", QStringLiteral("/autostart"), QString()},
        {"line break in the path", QStringLiteral("/autostart"), QStringLiteral("/a\nb")},
        // Read from the kernel as the program's path is, a Latin-1 name.
        {"path that is not UTF-8", QStringLiteral("/autostart"),
         QFile::decodeName("/opt/t\xe9vrin/tevrin")},
        {"folder is a file", QStringLiteral("/file"), QStringLiteral("/usr/bin/tevrin")},
        {"folder under a file", QStringLiteral("/file/autostart"),
         QStringLiteral("/usr/bin/tevrin")},
    };
    for (const Row& row : rows) {
        TempConfig cfg;
        // Gives the last two rows a plain file where a folder is needed. For the other rows it
        // just lies beside their folder.
        test::writeFile(cfg.path() + QStringLiteral("/file"), "x");
        Autostart autostart(cfg.path() + row.folder, row.program);
        EXPECT_FALSE(autostart.setEntry(true)) << row.what;
        EXPECT_FALSE(QFileInfo::exists(autostart.entryPath())) << row.what;
    }
}

// The entry as the core reaches it: the same file, written, seen and
// deleted through the port, with the path crossing as UTF-8.
TEST(Autostart, ThePortWritesSeesAndDeletesTheEntry)
{
    TempConfig cfg;
    const QString program = QStringLiteral("/opt/t\u00e9vrin/tevrin");
    Autostart autostart(cfg.path() + QStringLiteral("/config/autostart"), program);
    AutostartEntry& entry = autostart;
    EXPECT_EQ(entry.programPath(), "/opt/t\xc3\xa9vrin/tevrin");
    EXPECT_TRUE(entry.canNameProgram());
    EXPECT_FALSE(entry.present());
    EXPECT_TRUE(entry.remove()); // nothing there to delete
    ASSERT_TRUE(entry.write());
    EXPECT_TRUE(entry.present());
    EXPECT_TRUE(QFileInfo(autostart.entryPath()).isFile());
    ASSERT_TRUE(entry.remove());
    EXPECT_FALSE(entry.present());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));

    // Put there by hand as a link that leads nowhere: still there.
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(autostart.entryPath()).constData()), 0);
    // A check that follows links would call this entry absent, because its target does not exist.
    // The link itself has to count, or remove() would have nothing to delete in the user's eyes.
    EXPECT_TRUE(entry.present());
    ASSERT_TRUE(entry.remove());
    EXPECT_FALSE(entry.present());

    // A relative path, and one that is not valid UTF-8: the byte E9 opens a three-byte sequence
    // there, and the 'v' after it cannot continue one.
    for (const QString& path :
         {QStringLiteral("bin/tevrin"), QFile::decodeName("/opt/t\xe9vrin/tevrin")}) {
        Autostart refused(cfg.path() + QStringLiteral("/config/autostart"), path);
        AutostartEntry& port = refused;
        EXPECT_FALSE(port.canNameProgram()) << path.toStdString();
        EXPECT_FALSE(port.write()) << path.toStdString();
        EXPECT_FALSE(port.present()) << path.toStdString();
    }
}

} // namespace
} // namespace tevrin
