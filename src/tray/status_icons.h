#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace tevrin {

// The tray's status pictures, in the order the rest of the program names them.
enum StatusIconIndex : int {
    StatusIconOff = 0,      // keep-alive switched off
    StatusIconIdle = 1,     // switched on, no fetch running
    StatusIconFetching = 2, // a fetch is under way
    StatusIconError = 3,    // the last event was an error
};

inline constexpr int StatusIconCount = 4;
inline constexpr int StatusIconSize = 16;

// Colours of the pictures; the tests read them as well.
inline constexpr QRgb StatusBallDarkGreen = 0xFF008000;
inline constexpr QRgb StatusBallBrightGreen = 0xFF00FF00;
inline constexpr QRgb StatusBallRed = 0xFFFF0000;
inline constexpr QRgb StatusHighlightGrey = 0xFFC0C0C0;
inline constexpr QRgb StatusHighlightWhite = 0xFFFFFFFF;
inline constexpr QRgb StatusOutline = 0xFF000000;
inline constexpr QRgb StatusCross = 0xFFFF0000;

// Status picture `index` (0..3) as a 16 x 16 ARGB32 image whose pixels are
// either fully opaque or fully transparent. Throws RangeError for any other index.
QImage StatusIconImage(int index);

// The same picture as an icon for the tray.
QIcon StatusIcon(int index);

} // namespace tevrin
