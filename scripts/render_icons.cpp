// Writes the program's committed pictures from the code that draws them:
//   packaging/icons/<size>/tevrin.png   the program icon for the hicolor theme
//   docs/status-icons.png               the four status icons at 8x, side by side
//   src/shell/win32/icons/status-<n>.ico the Windows edition's status icons, the
//                                        same drawing at 16, 20, 24 and 32 pixels
// Usage: render_icons <source folder>   (scripts/make-icons builds and runs it)

#include "shell/qt/program_icon.h"
#include "shell/qt/status_icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <iterator>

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

// The sizes Windows asks for at 100, 125, 150 and 200 per cent.
constexpr int WindowsIconSizes[] = {16, 20, 24, 32};

void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One icon file with an image per size, each the classic way: a 32-bit
// bottom-up BGRA bitmap followed by its 1-bit AND mask, so that every
// Windows draws it with the same on/off transparency.
QByteArray windowsIconFile(int index)
{
    constexpr int Count = static_cast<int>(std::size(WindowsIconSizes));
    QByteArray directory;
    putLe(directory, 0, 2);
    putLe(directory, 1, 2); // an icon
    putLe(directory, Count, 2);
    QByteArray images;
    const int firstOffset = 6 + 16 * Count;
    for (const int size : WindowsIconSizes) {
        const QImage image = tevrin::drawStatusIconImage(index, size);
        const int maskStride = ((size + 31) / 32) * 4;
        QByteArray entry;
        putLe(entry, 40, 4);       // BITMAPINFOHEADER
        putLe(entry, size, 4);     // width
        putLe(entry, 2 * size, 4); // height: colour and mask
        putLe(entry, 1, 2);        // planes
        putLe(entry, 32, 2);       // bits per pixel
        putLe(entry, 0, 4);        // BI_RGB
        putLe(entry, size * size * 4 + maskStride * size, 4);
        for (int field = 0; field < 4; ++field)
            putLe(entry, 0, 4); // resolution and palette
        for (int y = size - 1; y >= 0; --y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                putLe(entry, qAlpha(pixel) == 0 ? 0u : pixel, 4); // ARGB: B, G, R, A in memory
            }
        for (int y = size - 1; y >= 0; --y) {
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) == 0)
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            entry.append(row);
        }
        putLe(directory, size, 1);
        putLe(directory, size, 1);
        putLe(directory, 0, 1); // no palette
        putLe(directory, 0, 1);
        putLe(directory, 1, 2);  // planes
        putLe(directory, 32, 2); // bits per pixel
        putLe(directory, entry.size(), 4);
        putLe(directory, firstOffset + images.size(), 4);
        images.append(entry);
    }
    return directory + images;
}

bool saveFile(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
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
    for (int i = 0; i < tevrin::StatusIconCount; ++i) {
        ok =
            saveFile(windowsIconFile(i),
                     root.filePath(QStringLiteral("src/shell/win32/icons/status-%1.ico").arg(i))) &&
            ok;
    }
    return ok ? 0 : 1;
}
