// The main window with long texts, stored places and a process that leaves
// through exit() with the window still standing.
#include "core/settings/my_reg.h"
#include "main_form_fixture.h"
#include "qt/qt_utf8.h"
#include "shell/qt/exit_save.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {
// Set in a child that leaves through exit() with the window still standing, as
// the program does when the display goes: what Qt holds then is not a leak.
bool leavingWithTheWindowStanding = false;
} // namespace

// LeakSanitizer asks this at exit in sanitizer builds; other builds never call it.
extern "C" int __lsan_is_turned_off()
{
    return leavingWithTheWindowStanding ? 1 : 0;
}

namespace tevrin::test {
namespace {

constexpr char kPosition[] = "Position";
constexpr char kOption[] = "Option";

QByteArray storedPlace(int left, int top)
{
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position]\r\n"
           "\"MainTop\"=dword:" +
           QByteArray::number(static_cast<quint32>(top), 16).rightJustified(8, '0') +
           "\r\n\"MainLeft\"=dword:" +
           QByteArray::number(static_cast<quint32>(left), 16).rightJustified(8, '0') + "\r\n";
}

class MainFormShellTest : public MainFormTest {
protected:
    // The stored settings as the program reads them.
    QString storedText(const QString& name)
    {
        TMyReg reg(*platform_.registry);
        applyDesignValues(reg);
        return toQString(reg.ReadString(kOption, toUtf8String(name), "<none>"));
    }
    QPoint storedPosition()
    {
        TMyReg reg(*platform_.registry);
        applyDesignValues(reg);
        return {reg.ReadInteger(kPosition, "MainLeft", INT_MIN),
                reg.ReadInteger(kPosition, "MainTop", INT_MIN)};
    }
};

// Longer than a line edit's default limit of 32767 characters, and not ASCII.
QString longText()
{
    return (QStringLiteral("http://192.0.2.9/") +
            QStringLiteral("p\u00e4ge-\u20ac/").repeated(15000))
        .left(100000);
}

TEST_F(MainFormShellTest, LongTextsComeBackUnchanged)
{
    const QString text = longText();
    {
        TMyReg reg(*platform_.registry);
        applyDesignValues(reg);
        reg.WriteString(kOption, "Web", toUtf8String(text));
    }
    TMainForm& f = create();
    EXPECT_EQ(f.EditWeb->text().size(), text.size());

    // Pasted into every box; the numeric ones then fail their conversion,
    // which must not cut the text either.
    QGuiApplication::clipboard()->setText(text);
    for (QLineEdit* box : {f.EditWeb, f.EditHangUp}) {
        box->selectAll();
        box->paste();
        EXPECT_EQ(box->text(), text);
    }
    f.MenuExit->trigger();
    EXPECT_EQ(storedText(QStringLiteral("Web")), text);
    EXPECT_EQ(storedText(QStringLiteral("Disconnect")), text);
}

TEST_F(MainFormShellTest, AStoredPlaceOffTheScreenIsBroughtOntoIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint stored;
        bool onScreen;
    };
    const Case cases[] = {{{120, 140}, true}, {{99999, 99999}, false}, {{-3, -30}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.x() << "," << c.stored.y());
        writeHive(storedPlace(c.stored.x(), c.stored.y()));
        TMainForm& f = create();
        if (c.onScreen) {
            EXPECT_EQ(f.pos(), c.stored);
        } else {
            // As far in as the window's size allows: its title bar is on the screen.
            EXPECT_TRUE(screen.contains(QRect(f.pos(), f.size()))) << f.x() << "," << f.y();
        }
        f.MenuExit->trigger();
        EXPECT_EQ(storedPosition(), f.pos()) << "the place the window stood is saved";
        form_.reset();
    }
}

TEST_F(MainFormShellTest, WhereTheProgramCannotPlaceItsWindowTheStoredPlaceIsKept)
{
    platform_.windowSystem = QStringLiteral("wayland");
    writeHive(storedPlace(-3, -30));
    TMainForm& f = create();
    EXPECT_NE(f.pos(), QPoint(-3, -30)) << "not applied";
    f.move(200, 100);
    f.MenuExit->trigger();
    EXPECT_EQ(storedPosition(), QPoint(-3, -30));
}

// How the process is left, in a child process of its own: the settings file
// then tells whether the save at exit ran, and with what.
enum class Ending { ExitWhileArmed, ExitAfterTheGuardIsGone, ExitAfterTheNormalClose };

struct ExitCase {
    const char* name;
    Ending ending;
    const char* expectedWeb; // nullptr: nothing saved
};

// Named as a death test, so that it runs before the other suites start the
// threads (Qt's D-Bus connection) that a forked child could not carry on.
class SaveAtExitDeathTest : public MainFormShellTest,
                            public testing::WithParamInterface<ExitCase> {};

TEST_P(SaveAtExitDeathTest, SavesOnceAndOnlyWhileTheWindowStands)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const ExitCase& c = GetParam();
    EXPECT_EXIT(
        {
            TMainForm& f = create();
            auto guard = std::make_unique<SaveAtExit>([&f] { f.saveSettingsAtExit(); });
            guard->renew();
            f.EditWeb->setText(QStringLiteral("http://192.0.2.1/first"));
            switch (c.ending) {
            case Ending::ExitWhileArmed:
                break;
            case Ending::ExitAfterTheGuardIsGone:
                guard.reset();
                break;
            case Ending::ExitAfterTheNormalClose:
                f.MenuExit->trigger();
                f.EditWeb->setText(QStringLiteral("http://192.0.2.1/after"));
                break;
            }
            leavingWithTheWindowStanding = true;
            std::exit(1);
        },
        testing::ExitedWithCode(1), "");
    if (c.expectedWeb)
        EXPECT_EQ(storedText(QStringLiteral("Web")), QString::fromLatin1(c.expectedWeb));
    else
        EXPECT_TRUE(readHive().isEmpty()) << readHive().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SaveAtExitDeathTest,
    testing::Values(ExitCase{"Armed", Ending::ExitWhileArmed, "http://192.0.2.1/first"},
                    ExitCase{"GuardGone", Ending::ExitAfterTheGuardIsGone, nullptr},
                    ExitCase{"AfterNormalClose", Ending::ExitAfterTheNormalClose,
                             "http://192.0.2.1/first"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tevrin::test
