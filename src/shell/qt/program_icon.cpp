#include "shell/qt/program_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace tevrin {
namespace {

// The face is described in units of the icon's side. Each pixel takes the
// colour that covers most of it (4 x 4 samples), so every size comes out
// crisp, with no half-transparent edge, and the curves stay smooth.
struct Face {
    double side;

    double centre() const { return side / 2.0; }
    double radius() const { return side / 2.0 - 0.25; }
    double ink() const { return std::max(1.0, side / 16.0); } // line width in pixels

    // Squared distance from the centre: cheaper than the distance, and the
    // icon is drawn at every start.
    double distance2(double x, double y) const
    {
        const double dx = x - centre();
        const double dy = y - centre();
        return dx * dx + dy * dy;
    }

    bool inFace(double x, double y) const { return distance2(x, y) <= radius() * radius(); }

    bool onOutline(double x, double y) const
    {
        const double inner = radius() - ink();
        return inFace(x, y) && distance2(x, y) > inner * inner;
    }

    // Upright ovals, mirrored on the vertical middle line; at 16 pixels each
    // is 2 x 3 pixels.
    bool inEye(double x, double y) const
    {
        const double left = std::round(side * 0.34);
        const double ey = std::floor(side * 0.37) + 0.5;
        const double rx = std::max(1.0, side * 0.06);
        const double ry = std::max(1.5, side * 0.11);
        for (const double ex : {left, side - left}) {
            const double dx = (x - ex) / rx;
            const double dy = (y - ey) / ry;
            if (dx * dx + dy * dy <= 1.0)
                return true;
        }
        return false;
    }

    // A smile: the lower part of a ring around the face's centre.
    bool onMouth(double x, double y) const
    {
        const double ringRadius = side * 0.27;
        const double halfWidth = ink() / 2.0 + 0.25;
        const double dx = x - centre();
        const double dy = y - centre();
        if (dy <= 0 || std::abs(dx) > dy * 1.9)
            return false;
        const double inner = ringRadius - halfWidth; // positive at every size
        const double outer = ringRadius + halfWidth;
        const double d2 = distance2(x, y);
        return d2 >= inner * inner && d2 <= outer * outer;
    }
};

constexpr int Samples = 4;

template <typename Inside> bool mostlyInside(int x, int y, Inside inside)
{
    int hits = 0;
    for (int sy = 0; sy < Samples; ++sy)
        for (int sx = 0; sx < Samples; ++sx)
            hits += inside(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples) ? 1 : 0;
    return 2 * hits >= Samples * Samples;
}

} // namespace

QImage programIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const Face face{static_cast<double>(size)};
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            if (!mostlyInside(x, y, [&](double px, double py) { return face.inFace(px, py); }))
                continue;
            const bool ink = mostlyInside(x, y, [&](double px, double py) {
                return face.onOutline(px, py) || face.inEye(px, py) || face.onMouth(px, py);
            });
            line[x] = ink ? ProgramIconInk : ProgramIconFace;
        }
    }
    return image;
}

namespace {

// Draws the icon's sizes the first time any of them is asked for: a program
// that starts in the tray shows its window icon only once the window is opened.
class ProgramIconEngine final : public QIconEngine {
public:
    ProgramIconEngine() = default;
    ProgramIconEngine(const ProgramIconEngine& other) : QIconEngine(other), drawn_(other.drawn_) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // As an icon made of the pixmaps would answer: only the pictures as drawn.
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int size : ProgramIconSizes)
                sizes.append(QSize(size, size));
        return sizes;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("tevrin-program-icon"); }
    bool isNull() override { return false; }

private:
    const QIcon& drawn()
    {
        if (drawn_.isNull())
            for (const int size : ProgramIconSizes)
                drawn_.addPixmap(QPixmap::fromImage(programIconImage(size)));
        return drawn_;
    }

    QIcon drawn_;
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

} // namespace tevrin
