#include "shell/qt/status_icons.h"

#include "core/base/errors.h"

#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tevrin {
namespace {

// The 16 pixel ball is 15 pixels across, centred on pixel (7, 7); a pixel
// belongs to it when its distance from the centre is within sqrt(53), which
// gives the usual 5-9-11-13-13-15-15-15 row widths of a small round icon.
// Larger sizes scale that drawing: a ball one pixel less than the icon across,
// centred on a whole pixel, with lines that thicken as it grows.
struct Ball {
    int centre;
    double scale; // against the 16 pixel drawing
    int outline;  // line width in pixels
    int crossHalfWidth;
    int crossFrom, crossTo;

    explicit Ball(int size)
        : centre((size - 2) / 2), scale(centre / 7.0),
          outline(std::max(1, static_cast<int>(std::lround(size / 16.0)))),
          crossHalfWidth(std::max(1, static_cast<int>(std::lround(scale)))),
          crossFrom(static_cast<int>(std::lround(scale))), crossTo(2 * centre - crossFrom)
    {
    }

    bool inside(int x, int y) const
    {
        const int dx = x - centre;
        const int dy = y - centre;
        return dx * dx + dy * dy <= 53.0 * scale * scale;
    }

    // Within `outline` pixels of the edge, counted along the rows and columns.
    bool onOutline(int x, int y) const
    {
        if (!inside(x, y))
            return false;
        for (int step = 1; step <= outline; ++step)
            if (!inside(x - step, y) || !inside(x + step, y) || !inside(x, y - step) ||
                !inside(x, y + step))
                return true;
        return false;
    }

    // The highlight: a rounded spot at the ball's upper left, 4 x 4 at 16 pixels.
    bool inHighlight(int x, int y) const
    {
        const double dx = x - 4.5 * scale;
        const double dy = y - 4.5 * scale;
        return dx * dx + dy * dy <= 2.5 * scale * scale;
    }

    // Two thick diagonals from corner to corner of the ball's box.
    bool onCross(int x, int y) const
    {
        if (x < crossFrom || y < crossFrom || x > crossTo || y > crossTo)
            return false;
        return std::abs(x - y) <= crossHalfWidth || std::abs(x + y - 2 * centre) <= crossHalfWidth;
    }
};

struct BallStyle {
    QRgb body;
    QRgb highlight;
    bool crossed;
};

constexpr BallStyle Styles[StatusIconCount] = {
    {StatusBallDarkGreen, StatusHighlightGrey, true},
    {StatusBallDarkGreen, StatusHighlightGrey, false},
    {StatusBallBrightGreen, StatusHighlightWhite, false},
    {StatusBallRed, StatusHighlightWhite, false},
};

} // namespace

QImage drawStatusIconImage(int index, int size)
{
    if (index < 0 || index >= StatusIconCount || size < StatusIconSize)
        throw RangeError();
    const BallStyle& style = Styles[index];
    const Ball ball(size);

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Pixel by pixel, with no antialiasing: a tray icon this small must stay
    // crisp, with a plain on/off transparency mask.
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            if (style.crossed && ball.onCross(x, y))
                line[x] = StatusCross;
            else if (ball.onOutline(x, y))
                line[x] = StatusOutline;
            else if (ball.inHighlight(x, y))
                line[x] = style.highlight;
            else if (ball.inside(x, y))
                line[x] = style.body;
    }
    return image;
}

StatusIconIndex statusIconOf(KeepAliveState state)
{
    switch (state) {
    case KeepAliveState::Off:
        return StatusIconOff;
    case KeepAliveState::On:
        return StatusIconIdle;
    case KeepAliveState::Fetching:
        return StatusIconFetching;
    case KeepAliveState::Error:
        break;
    }
    return StatusIconError;
}

QIcon drawStatusIcon(int index)
{
    QIcon icon;
    for (const int size : StatusIconSizes)
        icon.addPixmap(QPixmap::fromImage(drawStatusIconImage(index, size)));
    return icon;
}

} // namespace tevrin
