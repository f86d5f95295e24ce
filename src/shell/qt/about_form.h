#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QMouseEvent;

namespace tevrin {

// The About window: a borderless 500 x 350 picture that floats above other
// windows, has no taskbar entry, is dragged with the left mouse button and
// hides on a double-click or Escape. Made once, hidden, right after the main window;
// it belongs to no other window. Its size is in screen pixels: a scaled
// desktop does not enlarge it.
class TAboutForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 500;
    static constexpr int PictureHeight = 350;

    // Shows the picture stored in the program.
    TAboutForm();
    // Shows the given JPEG file instead (tests use it for broken pictures).
    explicit TAboutForm(const QByteArray& jpeg);

    // Shows the window without waiting for it: centred on the screen the
    // first time, where it last was after that; one already shown is brought
    // to the front.
    void showAbout();
    // The program's main window: on Wayland the window is kept off the
    // taskbar as its transient while it is shown.
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    // Why the picture could not be decoded; empty when it was. The window
    // works either way, with an empty picture. The picture is decoded when
    // first needed (here or at the first showing): a window that may never
    // be opened costs no memory for it.
    QString pictureError();

    // The picture control, filling the window (object name "Image").
    QLabel* Image() const { return image_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void decodePicture();
    void placeAtScreenCentre();
    void keepPixelSize();
    void followMouse(const QMouseEvent& mouse);

    QLabel* image_;
    QPointer<QWidget> mainWindow_;
    QByteArray jpeg_; // until decoded
    bool decoded_ = false;
    QPixmap picture_;
    QString pictureError_;
    bool placed_ = false;
    bool pressed_ = false; // the left button went down on the picture
    // Moving by mouse deltas, when the window manager cannot move it for us.
    bool dragging_ = false;
    QPoint dragStartMouse_;
    QPoint dragStartWindow_;
};

} // namespace tevrin
