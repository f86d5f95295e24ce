/*
 * Checks the about window by sending it mouse and key events and reading back its flags, size,
 * picture, place and visibility. Each test builds its own TAboutForm on the stack, so no window
 * state passes from one to the next. Mouse events go to the Image() label that covers the window,
 * key events to the form itself. Sizes are compared in screen pixels, so the same numbers hold at
 * other scale factors.
 */
#include "shell/qt/about_form.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint globalPos)
{
    // Worked out at send time because a drag moves the window between events; a local point
    // computed beforehand would no longer match the global one.
    const QPointF local = target->mapFromGlobal(QPointF(globalPos));
    QMouseEvent event(type, local, QPointF(globalPos), button, held, Qt::NoModifier);
    // sendEvent() returns after the handlers have run, so the event can live on the stack and
    // callers can check the result at once.
    QApplication::sendEvent(target, &event);
}

// Presses `button` on the picture, moves the mouse by `delta` with it held
// and lets go.
void drag(TAboutForm& form, Qt::MouseButton button, QPoint delta)
{
    QWidget* image = form.Image();
    // Fixed once, in global coordinates: later positions are offsets from here and not from the
    // picture, which moves along with the window.
    const QPoint start = image->mapToGlobal(QPoint(100, 100));
    sendMouse(image, QEvent::MouseButtonPress, button, button, start);
    // A move names no button of its own, only the held one. The halfway stop matters: for a delta
    // of (30, 20), a form that added both offsets from the start would travel (45, 30).
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, button, start + delta / 2);
    sendMouse(image, QEvent::MouseMove, Qt::NoButton, button, start + delta);
    sendMouse(image, QEvent::MouseButtonRelease, button, Qt::NoButton, start + delta);
}

// Sizes in screen pixels, whatever the screen's scale.
QSize screenPixels(const QWidget& widget, QSize size)
{
    return size * widget.devicePixelRatioF();
}

int aboutWindows()
{
    int count = 0;
    // The list holds hidden windows too, so a leftover form that is not visible still counts.
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<TAboutForm*>(widget) != nullptr ? 1 : 0;
    return count;
}

TEST(AboutForm, IsABorderlessTopmostToolWindowOfItsOwn)
{
    TAboutForm form;
    EXPECT_FALSE(form.isVisible()) << "made hidden";
    EXPECT_EQ(form.parentWidget(), nullptr);
    EXPECT_TRUE(form.isWindow());
    const Qt::WindowFlags flags = form.windowFlags();
    // Window types share bits, so the whole type is compared: testFlag(Qt::Tool) would also accept
    // a splash screen, whose type contains all of Tool's bits.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillon - About"));
    EXPECT_EQ(screenPixels(form, form.size()), QSize(500, 350));
    EXPECT_EQ(form.minimumSize(), form.size()) << "fixed size";
    EXPECT_EQ(form.maximumSize(), form.size()) << "fixed size";
    EXPECT_EQ(form.backgroundRole(), QPalette::Window);
    EXPECT_TRUE(form.autoFillBackground());
}

// 500 x 350 screen pixels also on a scaled screen (ctest runs the suite
// again with QT_SCALE_FACTOR=2).
TEST(AboutForm, CoversFiveHundredByThreeHundredFiftyScreenPixels)
{
    TAboutForm form;
    form.showAbout();
    const qreal ratio = form.devicePixelRatioF();
    EXPECT_EQ(screenPixels(form, form.size()), QSize(500, 350)) << "scale " << ratio;
    const QPixmap picture = form.Image()->pixmap();
    ASSERT_FALSE(picture.isNull());
    // QPixmap::size() counts the pixmap's own pixels and ignores its ratio. At scale 2 this is
    // still 500 x 350, shown over 250 x 175 logical units.
    EXPECT_EQ(picture.size(), QSize(500, 350)) << "drawn one to one";
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
}

TEST(AboutForm, PictureFillsTheWindowUnderAHandCursor)
{
    TAboutForm form;
    form.showAbout();
    QLabel* image = form.Image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->objectName(), QStringLiteral("Image"));
    // A child's geometry is relative to its parent, hence rect(), which starts at (0, 0), and not
    // the form's geometry() on the screen.
    EXPECT_EQ(image->geometry(), form.rect());
    EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(image->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(form.pictureError().isEmpty()) << qPrintable(form.pictureError());
    const QPixmap picture = image->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(500, 350));
    // The grey band along the bottom, from the stored JPEG.
    const QColor band = picture.toImage().pixelColor(490, 300);
    EXPECT_NEAR(band.red(), 0xC0, 4);
    EXPECT_NEAR(band.green(), 0xC0, 4);
    EXPECT_NEAR(band.blue(), 0xC0, 4);
}

// The author's note in the grey band, its last line included, ends above the
// picture's bottom edge: the bottom rows hold none of its dark letters.
TEST(AboutForm, TheBandsLastLineIsWhollyInThePicture)
{
    TAboutForm form;
    form.showAbout();
    const QImage picture = form.Image()->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(500, 350));
    constexpr int bandTop = 279;
    int lastTextRow = -1;
    for (int y = bandTop; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The band's grey is about 0xC0, well above this threshold, so only dark letters
            // count. The break ends the row, not the scan, which leaves the lowest dark row in
            // lastTextRow.
            if (qGray(picture.pixel(x, y)) < 0x70) {
                lastTextRow = y;
                break;
            }
        }
    }
    // Without this check a band with no text, where lastTextRow stays -1, would pass the next one.
    ASSERT_GT(lastTextRow, bandTop + 40) << "the band holds its lines";
    // At most row 345, which keeps rows 346 to 349 clear.
    EXPECT_LE(lastTextRow, picture.height() - 5) << "the last line is cut at the edge";
}

TEST(AboutForm, EscapeClosesIt)
{
    TAboutForm form;
    form.showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible()) << "other keys leave it";
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Works only if Escape hid the form without deleting it.
    form.showAbout();
    EXPECT_TRUE(form.isVisible()) << "it can be shown again";
}

TEST(AboutForm, FirstShowingIsCentredAndLaterOnesKeepTheLastPlace)
{
    TAboutForm form;
    form.showAbout();
    ASSERT_TRUE(form.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Allows one pixel over both axes together, since QRect::center() rounds to whole pixels.
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 1);

    // A place away from the centre, so that the last check can tell keeping the position from
    // centring again.
    form.move(40, 60);
    QTest::mouseDClick(form.Image(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 175));
    EXPECT_FALSE(form.isVisible()) << "a left double-click hides it";

    form.showAbout();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), QPoint(40, 60));
}

TEST(AboutForm, LeftButtonDragsTheWindow)
{
    TAboutForm form;
    form.showAbout();
    form.move(100, 100);
    // Offscreen there is no window manager to move it, so the window follows
    // the mouse itself.
    ASSERT_FALSE(form.windowHandle()->startSystemMove());
    drag(form, Qt::LeftButton, QPoint(30, 20));
    EXPECT_EQ(form.pos(), QPoint(130, 120));
    // Once the button is up, moving the mouse leaves it in place.
    const QPoint at = form.Image()->mapToGlobal(QPoint(10, 10));
    sendMouse(form.Image(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at + QPoint(50, 50));
    EXPECT_EQ(form.pos(), QPoint(130, 120));
    EXPECT_TRUE(form.isVisible());
}

TEST(AboutForm, RightAndMiddleButtonsDoNothing)
{
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        // A fresh form for each button keeps one button's effects out of the other's checks.
        TAboutForm form;
        form.showAbout();
        form.move(100, 100);
        drag(form, button, QPoint(30, 20));
        EXPECT_EQ(form.pos(), QPoint(100, 100)) << "not moved";
        QTest::mouseDClick(form.Image(), button, Qt::NoModifier, QPoint(250, 175));
        EXPECT_TRUE(form.isVisible()) << "not hidden";
    }
}

TEST(AboutForm, ShowingItAgainKeepsOneWindowAndBringsItToTheFront)
{
    TAboutForm form;
    form.showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const WId id = form.winId();

    // Takes the activation away from the form; otherwise the wait after the second showAbout()
    // would succeed without it doing anything.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    form.showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.winId(), id);
    EXPECT_EQ(aboutWindows(), 1);
}

TEST(AboutForm, BrokenPictureLeavesAWorkingEmptyWindowAndSaysWhy)
{
    TAboutForm form(QByteArray("not a picture"));
    EXPECT_TRUE(form.pictureError().contains(QStringLiteral("Not a JPEG file")))
        << qPrintable(form.pictureError());
    EXPECT_TRUE(form.Image()->pixmap().isNull());
    form.showAbout();
    EXPECT_TRUE(form.isVisible());
    // The window's size must not depend on a decoded picture.
    EXPECT_EQ(screenPixels(form, form.size()), QSize(500, 350));
    QTest::mouseDClick(form.Image(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace tevrin
