// The Qt floor of a status tick as a process: the least program of tevrin's
// own kind, a Qt Widgets application with an icon in the tray, whose precise
// 1000 ms QTimer preads the link's two byte counters and does nothing else.
// Beside it tevrin's tick pays only for what the tick itself does; the
// toolkit's event loop, its X connection and the tray icon cost both alike.
// bench/tick/process_tick.py runs it beside tevrin and the plain floor.
//
//   floor_qt [LINK] [CLASS_NET_DIR]     (defaults: ppp0 /sys/class/net)
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int openCounter(const std::string& dir, const char* link, const char* leaf)
{
    const std::string path = dir + '/' + link + "/statistics/" + leaf;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::perror(path.c_str());
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const std::string link = args.size() > 1 ? args[1].toStdString() : "ppp0";
    const std::string dir = args.size() > 2 ? args[2].toStdString() : "/sys/class/net";
    const int tx = openCounter(dir, link.c_str(), "tx_bytes");
    const int rx = openCounter(dir, link.c_str(), "rx_bytes");
    if (tx < 0 || rx < 0)
        return 1;

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::yellow);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("floor_qt"));
    tray.show();

    std::uint64_t sum = 0;
    QTimer tick;
    tick.setInterval(1000);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        char text[32];
        const ssize_t a = pread(tx, text, sizeof text, 0);
        const ssize_t b = pread(rx, text, sizeof text, 0);
        // Kept, so the reads are not taken for dead code.
        sum += static_cast<std::uint64_t>(a + b);
        if (sum == 0)
            std::puts("");
    });
    tick.start();
    return app.exec();
}
