// The main window's handlers: the exception hook, typing, the menu, closing.
#include "core/base/errors.h"
#include "core/http/http_client.h"
#include "main_form_fixture.h"
#include "qt/qt_utf8.h"
#include "shell/qt/tray_icon.h"
#include "unit/http/loopback_server.h"
#include "unit/settings/hive_test_util.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace tevrin::test {
namespace {

const QRegularExpression kTimestamped(QStringLiteral(R"(^\d+/\d+/\d+( \d+:\d\d:\d\d)? - (.*)$)"),
                                      QRegularExpression::DotMatchesEverythingOption);

QString eventText(const QString& line)
{
    const auto match = kTimestamped.match(line);
    return match.hasMatch() ? match.captured(2) : QStringLiteral("<not timestamped: %1>").arg(line);
}

// Each keystroke hands the box's new text to its handler, and the figures
// it changes reach their labels at once.
TEST_F(MainFormTest, TypingIntoTheBoxesChangesTheFiguresAtOnce)
{
    TMainForm& f = create();
    f.EditByteCheck->setFocus();
    f.EditByteCheck->selectAll();
    const int linesBefore = static_cast<int>(log().size());
    // Deleting "80" leaves "8", then "" (no integer: one exception line), then typing "16".
    QTest::keyClick(f.EditByteCheck, Qt::Key_End);
    QTest::keyClick(f.EditByteCheck, Qt::Key_Backspace);
    EXPECT_EQ(log().size(), linesBefore) << "\"8\" is an integer";
    QTest::keyClick(f.EditByteCheck, Qt::Key_Backspace);
    EXPECT_EQ(log().size(), linesBefore + 1);
    EXPECT_EQ(eventText(log().first()),
              QStringLiteral("Exception '' is not a valid integer value"));
    QTest::keyClicks(f.EditByteCheck, QStringLiteral("16"));
    EXPECT_EQ(log().size(), linesBefore + 1);
    EXPECT_EQ(f.LabelExpectData->text(), QStringLiteral("Expect data 16 Kb"));

    // A keystroke that leaves no integer reports once per keystroke.
    QTest::keyClicks(f.EditInterval, QStringLiteral("x!"));
    EXPECT_EQ(log().size(), linesBefore + 3);
    EXPECT_EQ(eventText(log().first()),
              QStringLiteral("Exception '300x!' is not a valid integer value"));
    EXPECT_EQ(f.GroupBox->title(), QStringLiteral(" Last 300 seconds "));
}

TEST_F(MainFormTest, AMessageWithLineBreaksTakesSeveralLinesInItsOwnOrder)
{
    TMainForm& f = create();
    f.DataLog->logLine(QStringLiteral("first"));
    f.DataLog->logLine(QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(log().mid(0, 4), (QStringList{"a", "b", "c", "first"}));
}

// What a handler below saw of the "tevrin.log" copy.
QStringList copiedLines;

void copyHandler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "tevrin.log") == 0)
        copiedLines << message;
}

TEST_F(MainFormTest, ALongLineIsCutInTheLogAndLessSoInItsCopy)
{
    TMainForm& f = create();
    const QString longest(StatusLog::MaxReadChars / 2, QLatin1Char('x'));
    const QString ellipsis(QChar(u'\u2026'));
    struct Case {
        QString text;
        QString shown;
        QString copied;
    };
    const Case cases[] = {
        {longest.left(StatusLog::MaxLineChars), longest.left(StatusLog::MaxLineChars),
         longest.left(StatusLog::MaxLineChars)},
        {longest.left(StatusLog::MaxLineChars + 1),
         longest.left(StatusLog::MaxLineChars - 1) + ellipsis,
         longest.left(StatusLog::MaxLineChars + 1)},
        {longest, longest.left(StatusLog::MaxLineChars - 1) + ellipsis,
         longest.left(StatusLog::MaxCopyLineChars - 1) + ellipsis},
        // Each part of a message with line breaks is cut on its own.
        {longest + "\nshort", longest.left(StatusLog::MaxLineChars - 1) + ellipsis + "\nshort",
         longest.left(StatusLog::MaxCopyLineChars - 1) + ellipsis + "\nshort"},
        // What lies past the part that is read is left off.
        {longest + longest + "\nshort", longest.left(StatusLog::MaxLineChars - 1) + ellipsis,
         longest.left(StatusLog::MaxCopyLineChars - 1) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - &cases[0]));
        copiedLines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=true"));
        const QtMessageHandler previous = qInstallMessageHandler(copyHandler);
        f.DataLog->logLine(c.text);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false"));
        EXPECT_EQ(log().mid(0, c.shown.count(QLatin1Char('\n')) + 1).join(QLatin1Char('\n')),
                  c.shown);
        EXPECT_EQ(copiedLines, QStringList{c.copied});
    }
}

TEST_F(MainFormTest, AnExceptionTakesOneLineWhateverItsMessageHolds)
{
    TMainForm& f = create();
    const QStringList before = log();
    hook_.report(Error(toUtf8String(QStringLiteral("151: 404 Not\r\nFound\x1B[2J\u2029") +
                                    QString(5000, QLatin1Char('R')))));
    const QStringList after = log();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.mid(1), before);
    EXPECT_TRUE(eventText(after.first())
                    .startsWith(QStringLiteral(u"Exception 151: 404 Not\u240D\u240AFound\u241B[2J"
                                               u"\uFFFDRRR")))
        << after.first().left(80).toStdString();
    EXPECT_EQ(after.first().size(), StatusLog::MaxLineChars);
    EXPECT_TRUE(f.Tray->Hint().startsWith(after.first().chopped(1)));
    EXPECT_FALSE(f.Tray->shownTip().contains(QLatin1Char('\n')));
}

TEST_F(MainFormTest, ControlCharactersShowWithinTheirLine)
{
    TMainForm& f = create();
    f.DataLog->logLine(QStringLiteral(u"a\x01"
                                      u"b\x7F\tc\u2028d\u0085e"));
    EXPECT_EQ(log().first(), QStringLiteral(u"a\u2401b\u2421\tc\uFFFDd\uFFFDe"));
}

TEST_F(MainFormTest, TheLogKeepsTheNewestTenThousandLines)
{
    TMainForm& f = create();
    for (int i = 0; i < StatusLog::MaxLines + 5; ++i)
        f.DataLog->logLine(QString::number(i));
    const QStringList lines = log();
    ASSERT_EQ(lines.size(), StatusLog::MaxLines);
    EXPECT_EQ(lines.first(), QString::number(StatusLog::MaxLines + 4));
    EXPECT_EQ(lines.last(), QStringLiteral("5")) << "the banner and the oldest lines went first";
}

TEST_F(MainFormTest, TheTrayTipShowsTheFirst127CharactersAndTheLogKeepsAll)
{
    TMainForm& f = create();
    const QString longText(300, QLatin1Char('x'));
    f.EditInterval->setText(longText);
    EXPECT_EQ(f.Tray->Hint(), log().first());
    EXPECT_GT(f.Tray->Hint().size(), 300);
    EXPECT_EQ(f.Tray->shownTip(), f.Tray->Hint().left(127));
}

TEST_F(MainFormTest, AutoDisconnectStaysInStepBetweenMenuAndCheckBox)
{
    TMainForm& f = create();
    f.MenuHangUp->trigger();
    EXPECT_TRUE(f.MenuHangUp->isChecked());
    EXPECT_TRUE(f.cbHangUp->isChecked());
    f.cbHangUp->click();
    EXPECT_FALSE(f.MenuHangUp->isChecked());
    EXPECT_FALSE(f.cbHangUp->isChecked());
    f.MenuHangUp->trigger();
    f.MenuHangUp->trigger();
    EXPECT_FALSE(f.MenuHangUp->isChecked());
    EXPECT_FALSE(f.cbHangUp->isChecked());
}

struct SwitchStep {
    const char* what;
    int icon;
    const char* tip;
    const char* caption;
};

TEST_F(MainFormTest, TheSwitchShowsItsStateInTheTrayAndOnTheButton)
{
    TMainForm& f = create();
    const std::vector<std::pair<std::function<void()>, SwitchStep>> steps = {
        {[] {}, {"start-up, stored off", 0, "Tevrin - Disable", "Enable"}},
        {[&] { f.MenuTevrin->trigger(); }, {"menu on", 1, "Tevrin - Enable", "Disable"}},
        {[&] { f.ButtonEnable->click(); }, {"button off", 0, "Tevrin - Disable", "Enable"}},
        {[&] { f.ButtonEnable->click(); }, {"button on", 1, "Tevrin - Enable", "Disable"}},
        {[&] { f.EditByteCheck->setText(QString()); }, {"an error", 3, nullptr, "Disable"}},
        {[&] { f.MenuTevrin->trigger(); }, {"menu off", 0, "Tevrin - Disable", "Enable"}},
    };
    for (const auto& [act, step] : steps) {
        SCOPED_TRACE(step.what);
        act();
        EXPECT_EQ(f.statusIcon(), step.icon);
        if (step.tip) {
            EXPECT_EQ(f.Tray->Hint(), QString::fromUtf8(step.tip));
        }
        EXPECT_EQ(f.ButtonEnable->text(), QString::fromUtf8(step.caption));
        EXPECT_EQ(f.MenuTevrin->isChecked(), f.ButtonEnable->text() == QStringLiteral("Disable"));
    }
}

// A window that goes while shown, active and with the focus in its log takes
// the log's control with it before the lines the control shows; the
// sanitizer build catches a control that reads lines already gone.
TEST_F(MainFormTest, AWindowThatGoesWithTheFocusInItsLogGoesCleanly)
{
    TMainForm& f = create();
    f.OnException(Error("a line to select"));
    QApplication::setActiveWindow(&f);
    f.DataLog->setFocus();
    f.DataLog->selectAll();
    ASSERT_TRUE(f.DataLog->hasFocus());
    ASSERT_TRUE(f.DataLog->textCursor().hasSelection());
    form_.reset();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(MainFormTest, TheCloseBoxHidesTheWindowAndSavesNothing)
{
    TMainForm& f = create();
    ASSERT_TRUE(f.isVisible());
    QCloseEvent event;
    QApplication::sendEvent(&f, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_TRUE(readHive().isEmpty());
    // The offscreen platform has no tray, so the window is iconified, never lost.
    if (f.Tray->trayAvailable()) {
        EXPECT_FALSE(f.isVisible());
    } else {
        EXPECT_TRUE(f.isMinimized());
    }
}

// Exit closes the window for real: the settings are in the file, and a
// close event is accepted from then on.
TEST_F(MainFormTest, ExitSavesTheSettingsAndNothingBringsTheCloseQueryBack)
{
    TMainForm& f = create();
    f.MenuExit->trigger();
    EXPECT_FALSE(readHive().isEmpty());

    QCloseEvent event;
    QApplication::sendEvent(&f, &event);
    EXPECT_TRUE(event.isAccepted());
}

// The log's copy on standard error, switched on (the tests keep it off) and caught.
class StandardErrorLog {
public:
    StandardErrorLog() { QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=true")); }
    ~StandardErrorLog() { QLoggingCategory::setFilterRules(QStringLiteral("tevrin.log=false")); }
    QStringList lines() const { return captured_.texts(); }

private:
    CapturedMessages captured_{"tevrin.log"};
};

// The characters that turn the direction of the text after them or show
// nothing: none may reach what the user or the journal reads.
const char16_t Turning[] = u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F"
                           u"\u061C\u200B\u200C\u200D\u2060\uFEFF";

QString turningIn(const QString& text)
{
    QString found;
    for (const QChar c : QStringView(Turning))
        if (text.contains(c))
            found += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return found;
}

// A server's reason that would read "500 Bad exe.png", a zero character and
// a zero-width space in a header, and a page with isolates and a ZWNBSP: the
// log, its copy on standard error, the tray tip and the page view show each
// as its code, and the zero character as the log shows it.
TEST_F(MainFormTest, TextFromOutsideShowsWhatWouldTurnOrHideItAsCodes)
{
    static const char reply[] = "HTTP/1.0 500 Bad \xE2\x80\xAEgnp.exe\r\nX-Name: a\0b\xE2\x80\x8B"
                                "c\r\n\r\nsee \xE2\x81\xA7txt.exe\xE2\x81\xA9 \xEF\xBB\xBF!";
    LoopbackServer server({QByteArray(reply, sizeof reply - 1)});
    TMainForm& f = create();
    f.EditWeb->setText(server.url());
    const StandardErrorLog stderrLog;
    const qsizetype before = log().size();
    f.keepAlive().ButtonTestClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().size() == before + 4; }, 10'000))
        << log().join('|').toStdString();

    const QString reason = QStringLiteral("Exception 151: 500 Bad <U+202E>gnp.exe");
    EXPECT_EQ(eventText(log().first()), reason);
    EXPECT_EQ(eventText(f.Tray->Hint()), reason);
    QStringList copied = stderrLog.lines();
    std::reverse(copied.begin(), copied.end());
    EXPECT_EQ(copied.mid(0, 4), log().mid(0, 4));
    EXPECT_EQ(
        f.DataWeb->toPlainText(),
        QStringLiteral(u"X-Name: a\u2400b<U+200B>c\n\nsee <U+2067>txt.exe<U+2069> <U+FEFF>!"));
    const struct {
        const char* where;
        QString text;
    } shown[] = {
        {"log", log().join('\n')},
        {"standard error", stderrLog.lines().join('\n')},
        {"tray tip", f.Tray->trayToolTip()},
        {"page view", f.DataWeb->toPlainText()},
    };
    for (const auto& [where, text] : shown) {
        SCOPED_TRACE(where);
        EXPECT_EQ(turningIn(text), QString());
        EXPECT_FALSE(text.contains(QChar(0)));
    }
}

// Codes count in the log's bounds as the characters do: a line shows 400
// characters, its copy 16 KiB.
TEST_F(MainFormTest, CodesCountInTheBoundsOfALogLine)
{
    create();
    const QString ellipsis(QChar(u'\u2026'));
    const StandardErrorLog stderrLog;
    hook_.report(Error(toUtf8String(QString(StatusLog::MaxCopyLineChars, QChar(u'\u202E')))));
    const QString line = log().first();
    const QString copied = stderrLog.lines().last();
    EXPECT_TRUE(eventText(line).startsWith(QStringLiteral("Exception <U+202E><U+202E>")))
        << line.left(80).toStdString();
    EXPECT_EQ(line.size(), StatusLog::MaxLineChars);
    EXPECT_TRUE(line.endsWith(ellipsis));
    EXPECT_TRUE(copied.startsWith(line.chopped(1)));
    EXPECT_EQ(copied.size(), StatusLog::MaxCopyLineChars);
    EXPECT_TRUE(copied.endsWith(ellipsis));
}

// A close that cannot save says so once, naming the file and the system's
// reason: in the log, whose lines go to standard error too, or on standard
// error alone from where the window may be gone. The stored settings stay.
TEST_F(MainFormTest, ASaveThatCannotWriteIsToldInTheLogAndOnStandardError)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small file system";
    SmallFileSystem fs(dir_.filePath(QStringLiteral("config/tevrin")));
    ASSERT_TRUE(fs.mounted());
    writeHive("Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\r\n"
              "\"Web\"=\"http://stored/\"\r\n");
    const QByteArray stored = readHive();
    TMainForm& f = create();
    MainFormController& atExit = f.controller();
    atExit.LoadSettings();
    ASSERT_TRUE(fs.fill());
    f.EditWeb->setText(QStringLiteral("http://typed/"));
    const QString told =
        QStringLiteral("Settings not saved to %1: No space left on device").arg(hivePath_);

    const StandardErrorLog stderrLog;
    const int before = log().size();
    atExit.SaveSettings(MainFormController::SaveReport::StandardErrorOnly);
    EXPECT_EQ(log().size(), before) << "the log was written";
    ASSERT_EQ(stderrLog.lines().size(), 1);
    EXPECT_EQ(eventText(stderrLog.lines().first()), told);

    f.MenuExit->trigger();
    ASSERT_EQ(log().size(), before + 1);
    EXPECT_EQ(eventText(log().first()), told);
    ASSERT_EQ(stderrLog.lines().size(), 2) << stderrLog.lines().join('|').toStdString();
    EXPECT_EQ(stderrLog.lines().last(), log().first());
    EXPECT_EQ(readHive(), stored);
}

// An autostart entry cannot name a program whose path is not UTF-8: it is
// refused, and said, as a path with a control character is.
TEST_F(MainFormTest, LoadOnStartupRefusesAPathTheEntryCannotName)
{
    const QString entry = autostartDir_ + QStringLiteral("/Tevrin.desktop");
    const QString paths[] = {QFile::decodeName("/opt/t\xe9vrin/tevrin"),
                             QStringLiteral("/opt/two\nlines/tevrin")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        useProgramPath(path);
        TMainForm& f = create();
        const int before = log().size();
        f.MenuLoadOnStartup->trigger();
        EXPECT_TRUE(f.MenuLoadOnStartup->isChecked()) << "the mark keeps its new state";
        EXPECT_FALSE(QFile::exists(entry));
        ASSERT_EQ(log().size(), before + 1) << path.toStdString();
        EXPECT_TRUE(eventText(log().first())
                        .startsWith(QStringLiteral("Autostart entry not written: it cannot name "
                                                   "the program's path /opt/")))
            << log().first().toStdString();
        f.MenuLoadOnStartup->trigger(); // switched off: there is nothing to delete
        EXPECT_EQ(log().size(), before + 1);
    }
    useProgramPath(QStringLiteral("/usr/bin/tevrin"));
    create().MenuLoadOnStartup->trigger();
    EXPECT_TRUE(QFile::exists(entry));
}

// A window off the screen keeps its title bar as it was and gets the clock
// the tick gave last the moment it comes back.
TEST_F(MainFormTest, AnUnseenWindowTakesTheClockWhenItComesBack)
{
    struct Case {
        const char* name;
        void (*away)(TMainForm&);
        void (*back)(TMainForm&);
    };
    const Case cases[] = {
        {"hidden", [](TMainForm& f) { f.hide(); }, [](TMainForm& f) { f.show(); }},
        {"minimised", [](TMainForm& f) { f.showMinimized(); },
         [](TMainForm& f) { f.showNormal(); }},
    };
    dialup_.addConnection({.handle = 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm& f = create();
        f.TimerStatusTimer();
        nowMs_ += 5'000;
        f.TimerStatusTimer();
        ASSERT_EQ(f.windowTitle(), QStringLiteral("Tevrin - 00:00:05"));
        c.away(f);
        nowMs_ += 3'661'000;
        f.TimerStatusTimer();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tevrin - 00:00:05"));
        c.back(f);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tevrin - 01:01:06"));
        // Shown again, each tick writes the title as before.
        nowMs_ += 1'000;
        f.TimerStatusTimer();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tevrin - 01:01:07"));
    }
}

// A window in the tray is not written the figures of every tick; when it
// shows, its labels read as the last tick left them.
TEST_F(MainFormTest, AHiddenWindowTakesTheTicksFiguresWhenItShows)
{
    TMainForm& f = create();
    f.EditByteCheck->setText(QStringLiteral("0")); // no fetch
    f.MenuTevrin->trigger();
    ASSERT_TRUE(f.MenuTevrin->isChecked());
    dialup_.addConnection({.handle = 7});
    f.TimerStatusTimer();
    f.hide();
    dialup_.addTraffic(7, 1'024, 9 * 1'024);
    nowMs_ += 1'000;
    f.TimerStatusTimer();
    EXPECT_EQ(f.LabelCurrentData->text(), QStringLiteral("Current data 0.00 Kb"));
    EXPECT_EQ(f.LabelCurrentBandwidth->text(),
              QStringLiteral("Current bandwidth average 0.00 Kb/s"));
    f.show();
    EXPECT_EQ(f.LabelCurrentData->text(), QStringLiteral("Current data 10.00 Kb"));
    EXPECT_EQ(f.LabelCurrentBandwidth->text(),
              QStringLiteral("Current bandwidth average 0.03 Kb/s"));
}

} // namespace
} // namespace tevrin::test
