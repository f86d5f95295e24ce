#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace tevrin {

// How far below the frame's top edge the title bar is looked for, and how much
// of its width must lie on one screen for the user to grab it there.
inline constexpr int TitleBarDepth = 8;
inline constexpr int TitleBarGrip = 40;

// Whether the window system lets a program place its own window: Wayland
// does not, and what it reports back as the place means nothing.
bool programPlacesWindow(const QString& platformName);

// Where a window of the given frame size goes when asked for stored (its
// frame's top-left): there, when its title bar is on one of the screens
// (their available areas); else onto the nearest screen, as far in as it fits.
QPoint placeOnScreens(QPoint stored, QSize frame, const QList<QRect>& screens);

} // namespace tevrin
