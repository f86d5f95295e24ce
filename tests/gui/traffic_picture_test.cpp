// The traffic picture's window and the Notify item, as the Qt shell makes and
// drives them; what the picture shows on a real line is tested end to end.
#include "main_form_fixture.h"
#include "shell/qt/traffic_picture.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

namespace tevrin::test {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void settle()
{
    // The posted updates and the paints they ask for.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST_F(MainFormTest, ThePictureIsMadeWhenFirstOpenedAndOpensAgainAsTheSame)
{
    TMainForm& f = create();
    f.show();
    EXPECT_EQ(f.trafficPicture(), nullptr) << "made before it was asked for";

    f.MenuTraffic->trigger();
    TrafficPicture* picture = f.trafficPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->windowTitle(), QStringLiteral("Tevrin - Traffic"));
    EXPECT_EQ(picture->size(), QSize(480, 260));
    EXPECT_EQ(picture->minimumSize(), QSize(320, 200));

    picture->close();
    EXPECT_FALSE(picture->isVisible());
    f.MenuTraffic->trigger();
    EXPECT_EQ(f.trafficPicture(), picture);
    EXPECT_TRUE(picture->isVisible());
}

// A shown picture follows the tick; a hidden one is not drawn.
TEST_F(MainFormTest, OnlyAShownPictureIsDrawnAsTheHistoryChanges)
{
    TMainForm& f = create();
    f.show();
    f.EditByteCheck->setText(QStringLiteral("0")); // no fetch
    f.MenuTevrin->trigger();
    dialup_.addConnection({.handle = 7});
    f.TimerStatusTimer();
    f.MenuTraffic->trigger();
    TrafficPicture* picture = f.trafficPicture();
    PaintCounter counter;
    picture->installEventFilter(&counter);
    settle();
    counter.paints = 0;

    dialup_.addTraffic(7, 1'000, 2'000);
    nowMs_ += 1'000;
    f.TimerStatusTimer();
    settle();
    EXPECT_GE(counter.paints, 1);
    EXPECT_TRUE(picture->accessibleDescription().contains(QStringLiteral(" 3000.")))
        << picture->accessibleDescription().toStdString();

    picture->close();
    settle();
    // Qt never paints a hidden widget: what shows the shell asks nothing of
    // a hidden picture is the count of its requests.
    const int asked = picture->historyUpdates();
    EXPECT_GE(asked, 1);
    for (int i = 0; i < 3; ++i) {
        dialup_.addTraffic(7, 500, 500);
        nowMs_ += 1'000;
        f.TimerStatusTimer();
        settle();
    }
    EXPECT_EQ(picture->historyUpdates(), asked) << "a hidden picture was asked to draw";
    // Shown again, it draws what the window holds now.
    f.MenuTraffic->trigger();
    settle();
    EXPECT_TRUE(picture->accessibleDescription().contains(QStringLiteral(" 3000 1000 1000 1000.")))
        << picture->accessibleDescription().toStdString();
}

// A window longer than the plot is wide: each bar sums several seconds, and
// the picture says how many.
TEST_F(MainFormTest, ALongWindowIsDrawnInBarsOfSeveralSeconds)
{
    struct Row {
        const char* interval;
        bool severalSeconds;
    };
    for (const Row& row : {Row{"10", false}, Row{"3000", true}, Row{"86400", true}}) {
        SCOPED_TRACE(row.interval);
        TMainForm& f = create();
        f.show();
        f.EditInterval->setText(QString::fromLatin1(row.interval));
        f.MenuTevrin->trigger();
        dialup_.addConnection({.handle = 7});
        f.TimerStatusTimer();
        f.MenuTraffic->trigger();
        dialup_.addTraffic(7, 1'000, 2'000);
        nowMs_ += 1'000;
        f.TimerStatusTimer();
        settle();
        const QString said = f.trafficPicture()->accessibleDescription();
        const QRegularExpressionMatch scale =
            QRegularExpression(QStringLiteral("^([0-9]+) s per bar over the last ([0-9]+) s\\."))
                .match(said);
        ASSERT_TRUE(scale.hasMatch()) << said.toStdString();
        EXPECT_EQ(scale.captured(2), QString::fromLatin1(row.interval));
        const int perBar = scale.captured(1).toInt();
        EXPECT_EQ(perBar > 1, row.severalSeconds) << said.toStdString();
        // The newest bar holds the second's bytes whatever it sums.
        EXPECT_TRUE(said.contains(QStringLiteral(" 3000. In Kb/s:"))) << said.toStdString();
        EXPECT_EQ(said.endsWith(QStringLiteral(". %1 s per bar.").arg(perBar)), row.severalSeconds)
            << said.toStdString();
        form_.reset();
    }
}

// Light and dark desktops: the picture's ground, bars and lines come from the
// palette, and the expected line stands out on either.
TEST_F(MainFormTest, ThePictureTakesItsColoursFromThePalette)
{
    struct Row {
        const char* name;
        QColor window, base, text, highlight;
    };
    const Row rows[] = {
        {"light", QColor(239, 239, 239), QColor(255, 255, 255), QColor(0, 0, 0),
         QColor(48, 140, 198)},
        {"dark", QColor(40, 40, 40), QColor(25, 25, 25), QColor(230, 230, 230),
         QColor(60, 160, 230)},
    };
    TMainForm& f = create();
    f.show();
    // Ten seconds: the bar of the one second is wide, beside the ground of nine.
    f.EditInterval->setText(QStringLiteral("10"));
    f.MenuTevrin->trigger();
    dialup_.addConnection({.handle = 7});
    f.TimerStatusTimer();
    dialup_.addTraffic(7, 1'000, 20'000);
    nowMs_ += 1'000;
    f.TimerStatusTimer();
    f.MenuTraffic->trigger();
    TrafficPicture& picture = *f.trafficPicture();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QPalette palette = picture.palette();
        palette.setColor(QPalette::Window, row.window);
        palette.setColor(QPalette::Base, row.base);
        palette.setColor(QPalette::WindowText, row.text);
        palette.setColor(QPalette::Text, row.text);
        palette.setColor(QPalette::Highlight, row.highlight);
        picture.setPalette(palette);
        QImage image(picture.size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            picture.paint(painter);
        }
        EXPECT_EQ(image.pixelColor(1, 1), row.window);
        // The plot: its ground at the left (the window's first seconds have no
        // traffic), the newest bar at the right edge.
        const int middle = image.height() * 3 / 4;
        int ground = 0;
        int bar = 0;
        for (int x = 0; x < image.width(); ++x) {
            ground += image.pixelColor(x, middle) == row.base;
            bar += image.pixelColor(x, middle) == row.highlight;
        }
        EXPECT_GT(ground, image.width() / 2);
        EXPECT_GT(bar, 0);
        // The expected line: a red row across the plot, far from the ground in
        // lightness.
        bool lineSeen = false;
        for (int y = 0; y < image.height() && !lineSeen; ++y) {
            int standing = 0;
            for (int x = 0; x < image.width(); ++x)
                standing +=
                    std::abs(image.pixelColor(x, y).lightness() - row.base.lightness()) > 100 &&
                    image.pixelColor(x, y).red() > image.pixelColor(x, y).blue() + 40;
            lineSeen = standing > image.width() / 2;
        }
        EXPECT_TRUE(lineSeen);
    }
}

TEST_F(MainFormTest, TheNotifyItemTogglesItsMarkAndIsKept)
{
    TMainForm& f = create();
    EXPECT_FALSE(f.MenuNotify->isChecked());
    f.MenuNotify->trigger();
    EXPECT_TRUE(f.MenuNotify->isChecked());
    f.controller().SaveSettings();
    EXPECT_TRUE(readHive().contains("\"Notify\"=dword:00000001")) << readHive().toStdString();
    f.MenuNotify->trigger();
    EXPECT_FALSE(f.MenuNotify->isChecked());
}

} // namespace
} // namespace tevrin::test
