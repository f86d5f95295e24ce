#pragma once

#include "core/watch/keep_alive_state.h"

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

// The picture that shows a keep-alive state.
StatusIconIndex statusIconOf(KeepAliveState state);
inline constexpr int StatusIconSize = 16;
// The sizes each picture is drawn at, so that no panel or scale factor has
// to blow up the 16 pixel drawing.
inline constexpr int StatusIconSizes[] = {16, 22, 24, 32, 48};

// Colours of the pictures; the tests read them as well.
inline constexpr QRgb StatusBallDarkGreen = 0xFF008000;
inline constexpr QRgb StatusBallBrightGreen = 0xFF00FF00;
inline constexpr QRgb StatusBallRed = 0xFFFF0000;
inline constexpr QRgb StatusHighlightGrey = 0xFFC0C0C0;
inline constexpr QRgb StatusHighlightWhite = 0xFFFFFFFF;
inline constexpr QRgb StatusOutline = 0xFF000000;
inline constexpr QRgb StatusCross = 0xFFFF0000;

// Status picture `index` (0..3) as a `size` x `size` ARGB32 image (16 by
// default) whose pixels are either fully opaque or fully transparent. Throws
// RangeError for any other index, and for a size below 16.
QImage drawStatusIconImage(int index, int size = StatusIconSize);

// The same picture as an icon for the tray, drawn at each of StatusIconSizes.
QIcon drawStatusIcon(int index);

} // namespace tevrin
