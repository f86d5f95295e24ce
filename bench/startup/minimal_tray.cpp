// The floor for the start-up benchmark: a Qt Widgets program that does
// nothing but put one icon into the tray.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::yellow);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("minimal_tray"));
    tray.show();
    return app.exec();
}
