// The traffic picture's window and the Notify item, as the Qt shell makes and
// drives them; what the picture shows on a real line is tested end to end.
#include "main_form_fixture.h"
#include "shell/qt/traffic_picture.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QObject>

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
    counter.paints = 0;
    for (int i = 0; i < 3; ++i) {
        dialup_.addTraffic(7, 500, 500);
        nowMs_ += 1'000;
        f.TimerStatusTimer();
        settle();
    }
    EXPECT_EQ(counter.paints, 0);
    // Shown again, it draws what the window holds now.
    f.MenuTraffic->trigger();
    settle();
    EXPECT_TRUE(picture->accessibleDescription().contains(QStringLiteral(" 3000 1000 1000 1000.")))
        << picture->accessibleDescription().toStdString();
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
