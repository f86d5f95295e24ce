// Writes the program's committed pictures from the code that draws them:
//   packaging/icons/<size>/tevrin.png   the program icon for the hicolor theme
//   docs/status-icons.png               the four status icons at 8x, side by side
// Usage: render_icons <source folder>   (scripts/make-icons builds and runs it)

#include "shell/qt/program_icon.h"
#include "shell/qt/status_icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int SheetZoom = 8;

bool save(const QImage& image, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

QImage statusSheet()
{
    const int cell = tevrin::StatusIconSize * SheetZoom;
    QImage sheet(cell * tevrin::StatusIconCount, cell, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < tevrin::StatusIconCount; ++i) {
        const QImage big = tevrin::drawStatusIconImage(i).scaled(cell, cell, Qt::IgnoreAspectRatio,
                                                                 Qt::FastTransformation);
        painter.drawImage(i * cell, 0, big);
    }
    painter.end();
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_icons <source folder>\n");
        return 2;
    }
    const QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const int size : tevrin::ProgramIconSizes) {
        ok = save(tevrin::programIconImage(size),
                  root.filePath(QStringLiteral("packaging/icons/%1/tevrin.png").arg(size))) &&
             ok;
    }
    ok = save(statusSheet(), root.filePath(QStringLiteral("docs/status-icons.png"))) && ok;
    return ok ? 0 : 1;
}
