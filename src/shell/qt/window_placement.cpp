#include "shell/qt/window_placement.h"

#include <algorithm>
#include <cmath>

namespace tevrin {

namespace {

// Stored places are any 32-bit numbers: edges are computed in 64 bits.
struct Strip {
    qint64 left, right, y; // the title bar's line, right inclusive
};

Strip titleBar(QPoint at, QSize frame)
{
    const qint64 width = std::max(frame.width(), 1);
    return {at.x(), at.x() + width - 1, qint64{at.y()} + std::min(TitleBarDepth, frame.height())};
}

bool grabbable(const Strip& bar, const QRect& screen)
{
    if (bar.y < screen.top() || bar.y > screen.bottom())
        return false;
    const qint64 shown =
        std::min<qint64>(bar.right, screen.right()) - std::max<qint64>(bar.left, screen.left()) + 1;
    return shown >= std::min<qint64>(TitleBarGrip, bar.right - bar.left + 1);
}

double distance(const Strip& bar, const QRect& screen)
{
    const qint64 dx = std::max<qint64>({0, screen.left() - bar.right, bar.left - screen.right()});
    const qint64 dy = std::max<qint64>({0, screen.top() - bar.y, bar.y - screen.bottom()});
    return std::hypot(static_cast<double>(dx), static_cast<double>(dy));
}

// The edge that keeps [at, at + length) inside [low, high] as far as it fits;
// a window larger than the screen keeps its top-left edge (the title) in.
int clampInto(int at, int length, int low, int high)
{
    const qint64 last = qint64{high} - length + 1;
    if (last <= low)
        return low;
    return static_cast<int>(std::clamp<qint64>(at, low, last));
}

} // namespace

bool programPlacesWindow(const QString& platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

QPoint placeOnScreens(QPoint stored, QSize frame, const QList<QRect>& screens)
{
    const Strip bar = titleBar(stored, frame);
    const QRect* nearest = nullptr;
    double best = 0;
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        if (grabbable(bar, screen))
            return stored;
        const double d = distance(bar, screen);
        if (!nearest || d < best) {
            nearest = &screen;
            best = d;
        }
    }
    if (!nearest)
        return stored;
    return {clampInto(stored.x(), frame.width(), nearest->left(), nearest->right()),
            clampInto(stored.y(), frame.height(), nearest->top(), nearest->bottom())};
}

} // namespace tevrin
