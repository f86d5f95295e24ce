// The floor for the start-up and wake-up benchmarks: a Qt Widgets program
// that does nothing but put one icon into the tray. With --window it also
// shows the least window with text (a label and an edit box), which needs the
// font configuration read and a face loaded, as any shown window does; with
// --clock-title that window's title changes once a second, as a clock in it
// would.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool clockTitle = argc > 1 && std::strcmp(argv[1], "--clock-title") == 0;
    const bool window = clockTitle || (argc > 1 && std::strcmp(argv[1], "--window") == 0);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::yellow);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("minimal_tray"));
    tray.show();

    std::unique_ptr<QWidget> shown;
    QTimer clock;
    if (window) {
        shown = std::make_unique<QWidget>();
        shown->setWindowTitle(QStringLiteral("minimal_tray"));
        new QLabel(QStringLiteral("minimal_tray"), shown.get());
        (new QLineEdit(QStringLiteral("text"), shown.get()))->move(0, 20);
        shown->show();
    }
    if (clockTitle) {
        QObject::connect(&clock, &QTimer::timeout, shown.get(), [&shown] {
            shown->setWindowTitle(QStringLiteral("minimal_tray - ") +
                                  QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        });
        clock.start(1000);
    }
    return app.exec();
}
