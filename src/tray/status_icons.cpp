#include "tray/status_icons.h"

#include "base/errors.h"

#include <QPainter>
#include <QPixmap>

namespace tevrin {
namespace {

// The ball is 15 pixels across, centred on pixel (7, 7); a pixel belongs to it
// when its distance from the centre is within sqrt(53), which gives the usual
// 5-9-11-13-13-15-15-15 row widths of a small round icon.
constexpr int BallCentre = 7;
constexpr int BallRadiusSquared = 53;

// The highlight: a rounded 4 x 4 spot at the ball's upper left.
constexpr double HighlightCentre = 4.5;
constexpr double HighlightRadiusSquared = 2.5;

bool inBall(int x, int y)
{
    const int dx = x - BallCentre;
    const int dy = y - BallCentre;
    return dx * dx + dy * dy <= BallRadiusSquared;
}

bool onOutline(int x, int y)
{
    return inBall(x, y) &&
           (!inBall(x - 1, y) || !inBall(x + 1, y) || !inBall(x, y - 1) || !inBall(x, y + 1));
}

bool inHighlight(int x, int y)
{
    const double dx = x - HighlightCentre;
    const double dy = y - HighlightCentre;
    return dx * dx + dy * dy <= HighlightRadiusSquared;
}

// Two diagonals three pixels thick from corner to corner of the ball's box.
bool onCross(int x, int y)
{
    if (x < 1 || y < 1 || x > 2 * BallCentre - 1 || y > 2 * BallCentre - 1) {
        return false;
    }
    const int main = x - y;
    const int anti = x + y - 2 * BallCentre;
    return (main >= -1 && main <= 1) || (anti >= -1 && anti <= 1);
}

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

QImage StatusIconImage(int index)
{
    if (index < 0 || index >= StatusIconCount) {
        throw RangeError();
    }
    const BallStyle& style = Styles[index];

    QImage image(StatusIconSize, StatusIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Pixel by pixel with antialiasing off: a tray icon this small must stay
    // crisp, with a plain on/off transparency mask.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < StatusIconSize; ++y) {
        for (int x = 0; x < StatusIconSize; ++x) {
            QRgb colour = 0;
            if (style.crossed && onCross(x, y)) {
                colour = StatusCross;
            } else if (onOutline(x, y)) {
                colour = StatusOutline;
            } else if (inHighlight(x, y)) {
                colour = style.highlight;
            } else if (inBall(x, y)) {
                colour = style.body;
            } else {
                continue;
            }
            painter.fillRect(x, y, 1, 1, QColor::fromRgba(colour));
        }
    }
    painter.end();
    return image;
}

QIcon StatusIcon(int index)
{
    return QIcon(QPixmap::fromImage(StatusIconImage(index)));
}

} // namespace tevrin
