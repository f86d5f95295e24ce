#include "shell/qt/about_form.h"

#include "shell/qt/jpeg_decoder.h"
#include "shell/qt/skip_taskbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

// The picture lives in a static library; naming its resource here makes the
// linker keep it. A JPEG is stored uncompressed, so its bytes are used where
// they lie in the program, without a copy.
static QByteArray storedAboutPicture()
{
    Q_INIT_RESOURCE(about);
    const QResource resource(QStringLiteral(":/tray/about.jpg"));
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

namespace tevrin {

TAboutForm::TAboutForm() : TAboutForm(storedAboutPicture()) {}

TAboutForm::TAboutForm(const QByteArray& jpeg)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      image_(new QLabel(this)), jpeg_(jpeg)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Quillon - About"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image_);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setAlignment(Qt::AlignCenter);
    image_->setCursor(Qt::PointingHandCursor);
    image_->installEventFilter(this);

    keepPixelSize();
}

void TAboutForm::decodePicture()
{
    if (decoded_)
        return;
    decoded_ = true;
    const JpegResult picture = decodeJpeg(jpeg_);
    jpeg_.clear();
    if (picture.error.isEmpty()) {
        picture_ = QPixmap::fromImage(picture.image);
        keepPixelSize();
    } else {
        pictureError_ = picture.error;
    }
}

QString TAboutForm::pictureError()
{
    decodePicture();
    return pictureError_;
}

void TAboutForm::showAbout()
{
    if (!placed_) {
        placeAtScreenCentre();
        placed_ = true;
    }
    if (!isVisible()) {
        decodePicture();
        keepPixelSize();
        // Without this a taskbar lists the window; it is read when the
        // window is mapped, so it is set anew before every showing.
        winId();
        skipTaskbar(windowHandle(), mainWindow_ ? mainWindow_->windowHandle() : nullptr);
        show();
    }
    raise();
    activateWindow();
}

// On a scaled screen Qt would draw the window and picture larger; shrinking
// the logical size by the scale keeps 500 x 350 screen pixels.
void TAboutForm::keepPixelSize()
{
    const qreal ratio = devicePixelRatioF();
    setFixedSize(qCeil(PictureWidth / ratio), qCeil(PictureHeight / ratio));
    if (!picture_.isNull()) {
        QPixmap shown = picture_;
        shown.setDevicePixelRatio(ratio);
        image_->setPixmap(shown);
    }
}

void TAboutForm::placeAtScreenCentre()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}

// The window manager moves the window as if by a title bar once the mouse
// has moved a little with the left button held (the window trails the mouse
// by that little). Handing it over at the press itself would swallow the
// button's release, and with it the double-click.
// Without a window manager (or one that cannot do it) the window follows the
// mouse itself.
void TAboutForm::followMouse(const QMouseEvent& mouse)
{
    if (!pressed_ || !(mouse.buttons() & Qt::LeftButton))
        return;
    const QPoint moved = mouse.globalPosition().toPoint() - dragStartMouse_;
    if (!dragging_) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        QWindow* handle = windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
            pressed_ = false;
            return;
        }
        dragging_ = true;
    }
    move(dragStartWindow_ + moved);
}

// A window with no title bar has no close box: Escape is the keyboard's way
// out, as the double-click is the mouse's.
void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        pressed_ = false;
        dragging_ = false;
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != image_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = true;
            dragging_ = false;
            dragStartMouse_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            dragStartWindow_ = pos();
        }
        return true; // right and middle buttons: nothing
    case QEvent::MouseMove:
        followMouse(*static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = false;
            dragging_ = false;
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = false;
            dragging_ = false;
            hide();
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tevrin
