/*
 * Tests how a hint becomes the tip a panel shows, in two independent parts. The first sets hints
 * on a TrayIcon and compares shownTip() with the expected cut, while Hint() must still return the
 * whole text. The second passes markup-like texts to the static statusNotifierTitle() and lets
 * Qt::mightBeRichText judge both the input and the result.
 */
#include "shell/qt/tray_icon.h"

#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

QString repeated(char c, int count)
{
    return QString(count, QLatin1Char(c));
}

// True when the text holds half a surrogate pair.
bool splitsAPair(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a whole pair, which the branch below would otherwise
            // report as a stray one.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

TEST(TrayIcon, TheTipIsCutWhereACharacterEnds)
{
    const QString smile = QStringLiteral(u"\U0001F600");
    // Four UTF-16 units in two whole pairs: a cut between them splits no surrogate pair, yet it
    // breaks the flag.
    const QString flag = QStringLiteral(u"\U0001F1E9\U0001F1EA"); // two regional indicators
    const QString accented = QStringLiteral(u"e\u0301");
    const QString stems = QStringLiteral(u"\U0001D165"); // a combining mark of two units
    struct Case {
        const char* name;
        QString hint;
        QString shown;
    };
    // Lengths count UTF-16 units, with 127 as the most shown. The flag after 124 units would end
    // at 128, so it goes as a whole and 124 remain. A character too long by itself is cut inside
    // instead of leaving the tip empty: one letter with 126 marks makes 127, and 63 pairs make 126
    // because a 64th would reach 128.
    const Case cases[] = {
        {"short", QStringLiteral("Tevrin - Enable"), QStringLiteral("Tevrin - Enable")},
        {"exactly 127", repeated('x', 127), repeated('x', 127)},
        {"plain text past 127", repeated('x', 300), repeated('x', 127)},
        {"a pair across the cut", repeated('x', 126) + smile + QStringLiteral("yz"),
         repeated('x', 126)},
        {"a pair ending at the cut", repeated('x', 125) + smile + QStringLiteral("yz"),
         repeated('x', 125) + smile},
        {"an accent just past the cut", repeated('x', 126) + accented + QStringLiteral("yz"),
         repeated('x', 126)},
        {"a flag across the cut", repeated('x', 124) + flag + QStringLiteral("yz"),
         repeated('x', 124)},
        {"one character longer than the tip", accented.left(1) + QString(200, QChar(0x0301)),
         accented.left(1) + QString(126, QChar(0x0301))},
        {"one such character of pairs", stems.repeated(200), stems.repeated(63)},
    };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrayIcon tray(&window, QIcon(), QStringLiteral("Tevrin"));
        tray.setHint(c.hint);
        EXPECT_EQ(tray.Hint(), c.hint) << "the whole text is kept";
        EXPECT_EQ(tray.shownTip(), c.shown);
        EXPECT_LE(tray.shownTip().size(), TrayIcon::MaxTipLength);
        EXPECT_FALSE(splitsAPair(tray.shownTip()));
        EXPECT_FALSE(splitsAPair(tray.trayToolTip()));
    }
}

// lxqt-panel shows a tip title through QToolTip, which takes it as rich text
// when Qt::mightBeRichText says so; GTK hosts show the title as it stands.
TEST(TrayIcon, ABusHostsTitleIsNeverTakenForMarkup)
{
    const QString texts[] = {
        QStringLiteral("<b>8</b>"),
        QStringLiteral("12:00 - Error: 500 <i>Bad</i> gateway"),
        QStringLiteral("  <p>padded"),
        QStringLiteral("<!DOCTYPE html><html>"),
        QStringLiteral("<?xml version=\"1.0\"?><b>x</b>"),
        QStringLiteral("Received &lt;b&gt; 5 bytes"),
        QStringLiteral("a < b && c > d <br/>"),
        QStringLiteral("<img src=x>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // A text that Qt takes for plain anyway would pass the check below without showing
        // anything about the title.
        ASSERT_TRUE(Qt::mightBeRichText(text)) << "a case that needs the guard";
        const QString title = TrayIcon::statusNotifierTitle(text);
        EXPECT_FALSE(Qt::mightBeRichText(title));
        // remove() edits the string in place, so it works on a copy.
        QString shown = title;
        EXPECT_EQ(shown.remove(QChar(0x2060)), text) << "only invisible joiners are added";
    }
    // A text that needs no guard comes back without any joiner.
    EXPECT_EQ(TrayIcon::statusNotifierTitle(QStringLiteral("Tevrin - Enable")),
              QStringLiteral("Tevrin - Enable"));
}

} // namespace
} // namespace tevrin
